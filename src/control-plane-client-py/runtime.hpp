// The module's one runtime, shared by every QuillbrookClient of the process:
// built by the first construction or call that needs it (never at import),
// never shut down. A forked child builds its own on first need, and the
// clients' connection pools start afresh there. A runtime that cannot be
// built raises RuntimeError with the builder's text and leaves the cell
// empty, so the next call tries again.
#pragma once

#include <Python.h>

#include <utility>

#include "platform/runtime/module_runtime.hpp"

namespace qb::py {

// Called attached; nullptr with RuntimeError set on failure.
rt::ModuleRuntime* module_runtime();

// Runs `fn` on `runtime` with the calling thread detached from the
// interpreter; `fn` must touch no Python object.
template <class F>
decltype(auto) run_detached(rt::ModuleRuntime& runtime, F&& fn) {
  struct Detached {
    PyThreadState* saved = PyEval_SaveThread();
    ~Detached() { PyEval_RestoreThread(saved); }
  } detached;
  return runtime.block_on(std::forward<F>(fn));
}

}  // namespace qb::py
