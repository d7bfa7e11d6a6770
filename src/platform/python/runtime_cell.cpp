#include "platform/python/runtime_cell.hpp"

#include "platform/python/errors.hpp"
#include "platform/python/once.hpp"
#include "platform/python/ref.hpp"

namespace qb::py {
namespace {

PyResult<std::shared_ptr<rt::ModuleRuntime>> build_runtime() {
  auto built = rt::ModuleRuntime::create();
  if (!built) {
    raise_text(PyExc_RuntimeError, built.error().message);
    return kPyErr;
  }
  return std::move(*built);
}

// The identity of the thread Python runs signal handlers in, learned once
// per process (a child forked from another thread has that thread as its
// main one, and learns it again). It is asked of the interpreter's own
// record through `_thread` (what `threading.main_thread()` reads), a builtin
// call that runs no Python code and so no signal handler (unless an import
// hook of the user's does). Any failure on the way is the caller's to raise.
PyResult<unsigned long> main_thread_ident() {
  Ref thread = Ref::steal(PyImport_ImportModule("_thread"));
  Ref ident = thread
                  ? Ref::steal(PyObject_CallMethod(thread.get(), "_get_main_thread_ident", nullptr))
                  : Ref();
  if (!ident) return kPyErr;
  const unsigned long value = PyLong_AsUnsignedLong(ident.get());
  if (value == static_cast<unsigned long>(-1) && PyErr_Occurred()) return kPyErr;
  return value;
}

}  // namespace

PyResult<bool> is_main_thread() {
  // Asked on every blocking call: the lookup is kept, not repeated. A failed
  // one stays raised (it may be a KeyboardInterrupt), and the next call asks
  // again.
  static ProcessCell<unsigned long> main_ident;
  auto ident = main_ident.get_or_try_init(&main_thread_ident, DetachGate{});
  if (!ident) return kPyErr;
  return **ident == PyThread_get_thread_ident();
}

bool SignalInterrupter::poll() {
  PyEval_RestoreThread(saved_);
  const bool raised = PyErr_CheckSignals() < 0;
  if (raised) {
    Py_XDECREF(raised_);
    raised_ = PyErr_GetRaisedException();
  }
  saved_ = PyEval_SaveThread();
  return raised;
}

bool SignalInterrupter::refuse_reentry() {
  if (raised_ != nullptr) return true;  // a handler's exception comes out first
  PyEval_RestoreThread(saved_);
  DetachGate::raise_reentered();
  raised_ = PyErr_GetRaisedException();
  saved_ = PyEval_SaveThread();
  return true;
}

bool SignalInterrupter::restore() noexcept {
  if (raised_ == nullptr) return false;
  PyErr_SetRaisedException(std::exchange(raised_, nullptr));
  return true;
}

rt::ModuleRuntime* ProcessRuntimeCell::get() {
  auto cell = cell_.get_or_try_init(&build_runtime, DetachGate{});
  return cell ? (*cell)->get() : nullptr;
}

}  // namespace qb::py
