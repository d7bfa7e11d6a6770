// Process-wide once-cells for the Python layer.
//
// A thread that has to wait for another thread's initialiser detaches from
// the interpreter first, so it can never deadlock against an initialiser that
// needs the interpreter; the initialiser itself runs attached. Errors are
// CPython's: a failed initialiser returns Unexpected with the exception set,
// and so does a cell asked for again by the thread filling it
// (RuntimeError).
#pragma once

#include <Python.h>

#include <expected>

#include "platform/runtime/once_cell.hpp"

namespace qb::py {

// The error of a call that left a Python exception set in the thread state.
struct PyErrSet {};
template <class T>
using PyResult = std::expected<T, PyErrSet>;
inline constexpr auto kPyErr = std::unexpected(PyErrSet{});

// Detaches while the cell blocks and re-attaches afterwards.
class DetachGate {
 public:
  void leave() noexcept { saved_ = PyEval_SaveThread(); }
  void enter() noexcept { PyEval_RestoreThread(saved_); }

  // Python code that an initialiser runs (an import hook of the user's) may
  // call back into the cell on the same thread: that call fails, as the
  // import lock reports a thread importing a module it is importing, and
  // the initialiser goes on.
  PyErrSet reentered() noexcept {
    raise_reentered();
    return {};
  }

  // Sets the RuntimeError of a call that the same thread's set-up for an
  // earlier call would make wait for itself.
  static void raise_reentered() noexcept {
    PyErr_SetString(PyExc_RuntimeError,
                    "deadlock detected: a call was made while the same thread was still "
                    "setting up the module for an earlier call (from code that the setup ran, "
                    "such as an import hook or a signal handler)");
  }

 private:
  PyThreadState* saved_ = nullptr;
};

// A cell whose value is filled while attached. `init` returns PyResult<T>.
// Its initialiser builds objects the child of a fork can build again (Python
// objects, mostly), and may wait detached on the interpreter on the way
// (interning a name), where a fork from another thread can pass it: a child
// whose parent was filling the cell fills it anew instead of waiting for a
// thread it does not have.
template <class T>
class PyOnceCell : public OnceCell<T, AfterFork::Refill> {
 public:
  template <class Init>
  PyResult<const T*> get_or_try_init(Init&& init) {
    if (const T* v = this->get()) return v;
    return OnceCell<T, AfterFork::Refill>::get_or_try_init(std::forward<Init>(init),
                                                           DetachGate{});
  }
};

}  // namespace qb::py
