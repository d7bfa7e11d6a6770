// A client module's runtime as Python code reaches it: the blocking wait that
// detaches the calling thread, and the per-process cell of modules whose
// clients keep working in a forked child.
#pragma once

#include <Python.h>

#include <memory>
#include <utility>

#include "platform/runtime/module_runtime.hpp"
#include "platform/runtime/process_cell.hpp"

namespace qb::py {

// Runs `work` on `runtime` with the calling thread detached from the
// interpreter; re-attaches on every way out. `work` must touch no Python object.
template <class Work>
decltype(auto) run_detached(rt::ModuleRuntime& runtime, Work&& work) {
  struct Detached {
    PyThreadState* saved = PyEval_SaveThread();
    ~Detached() { PyEval_RestoreThread(saved); }
  } detached;
  return runtime.block_on(std::forward<Work>(work));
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
