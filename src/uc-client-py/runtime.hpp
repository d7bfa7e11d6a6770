// The module's one asynchronous runtime and the fork check in front of it,
// and the blocking wait every request-sending method runs.
//
// The first call of the process records its process id; a call in any other
// process (a child forked after that first call) is refused with
// PanicException before the runtime is touched, since the runtime's worker
// threads do not survive a fork. A runtime that cannot be built raises
// ValueError and leaves the cell empty, so the next call tries again.
#pragma once

#include <Python.h>

#include <utility>

#include "platform/python/once.hpp"
#include "platform/runtime/module_runtime.hpp"

namespace qb::ucpy {

// Called attached. nullptr with the exception set: PanicException on a fork
// mismatch, ValueError when the runtime cannot be built.
rt::ModuleRuntime* get_module_runtime();

// Runs `work` on `runtime` with the calling thread detached; re-attaches on
// every way out. `work` must touch no Python object.
template <class Work>
decltype(auto) run_detached(rt::ModuleRuntime& runtime, Work&& work) {
  struct Detached {
    PyThreadState* saved = PyEval_SaveThread();
    ~Detached() { PyEval_RestoreThread(saved); }
  } detached;
  return runtime.block_on(std::forward<Work>(work));
}

}  // namespace qb::ucpy
