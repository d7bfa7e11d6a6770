// A client module's runtime as Python code reaches it: the blocking wait that
// detaches the calling thread (and, in the main thread, answers signals),
// and the per-process cell of modules whose clients keep working in a
// forked child.
#pragma once

#include <Python.h>

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/python/once.hpp"
#include "platform/runtime/interrupt.hpp"
#include "platform/runtime/module_runtime.hpp"
#include "platform/runtime/process_cell.hpp"

namespace qb::py {

// Whether the calling (attached) thread is the one Python runs signal
// handlers in: the main thread (a second interpreter never gets this far).
// An error, with its exception set, when that could not be learned.
PyResult<bool> is_main_thread();

// The interrupter of a call waiting detached in the main thread: a poll
// re-attaches for a moment and lets the interpreter run its signal
// handlers; the exception one of them raised is kept for the frame.
class SignalInterrupter final : public rt::Interrupter {
 public:
  explicit SignalInterrupter(PyThreadState*& saved) noexcept : saved_(saved) {}
  ~SignalInterrupter() override { Py_XDECREF(raised_); }
  SignalInterrupter(const SignalInterrupter&) = delete;
  SignalInterrupter& operator=(const SignalInterrupter&) = delete;

  bool poll() override;
  // Keeps the RuntimeError that a once-cell gives the thread filling it
  // when it asks again: the call came from a handler that this thread ran
  // while it was still setting up for an earlier call (reading the trusted
  // roots from a stream).
  bool refuse_reentry() override;
  // Called attached: sets the kept exception, if any; true when it did.
  bool restore() noexcept;

 private:
  PyThreadState*& saved_;
  PyObject* raised_ = nullptr;
};

// Runs `work` on `runtime` with the calling thread detached from the
// interpreter; re-attaches on every way out. `work` must touch no Python
// object. In the main thread the call answers signals: a signal that came
// while its arguments were converted is answered before the work starts,
// and the wait polls for later ones. When a handler raises
// (KeyboardInterrupt), the work does not start or abandons its request, and
// the result is empty with that exception set; so it is when the work
// failed while a handler was due. It is empty too, with the exception set,
// when the main thread could not be told. Otherwise the result holds the
// work's. The entry point of the call marks its start (rt::CallBegun): a
// handler that forks from then on, the signal check here included, leaves
// the call to the parent, and the child's work fails at its first step.
template <class Work>
auto run_detached(rt::ModuleRuntime& runtime, Work&& work)
    -> std::optional<std::invoke_result_t<Work&&>> {
  const PyResult<bool> main_thread = is_main_thread();
  if (!main_thread) return std::nullopt;
  const bool answers_signals = *main_thread;
  if (answers_signals && PyErr_CheckSignals() < 0) return std::nullopt;
  PyThreadState* saved = nullptr;
  SignalInterrupter interrupter(saved);
  std::optional<std::invoke_result_t<Work&&>> out;
  {
    struct Detached {
      PyThreadState*& saved;
      explicit Detached(PyThreadState*& s) : saved(s) { saved = PyEval_SaveThread(); }
      ~Detached() { PyEval_RestoreThread(saved); }
    } detached(saved);
    rt::InterruptScope scope(answers_signals ? &interrupter : nullptr);
    out.emplace(runtime.block_on(std::forward<Work>(work)));
  }
  if (interrupter.restore()) return std::nullopt;
  // A failure may be what a signal caused (a wait it cut short) before the
  // interrupter's next poll: the handler runs now, and what it raises comes
  // out instead, never after the call has returned.
  if constexpr (std::is_constructible_v<bool, const std::invoke_result_t<Work&&>&>) {
    if (answers_signals && !static_cast<bool>(*out) && PyErr_CheckSignals() < 0) {
      return std::nullopt;
    }
  }
  return out;
}

// Built by the first call that needs it (never at import), never shut down. A
// forked child builds its own on first need, since the parent's workers stayed
// behind. A runtime that cannot be built raises RuntimeError with the builder's
// text and leaves the cell empty, so the next call tries again.
class ProcessRuntimeCell {
 public:
  // Called attached; waits detached while another thread builds the runtime.
  // nullptr with RuntimeError set on failure.
  rt::ModuleRuntime* get();

 private:
  ProcessCell<std::shared_ptr<rt::ModuleRuntime>> cell_;
};

}  // namespace qb::py
