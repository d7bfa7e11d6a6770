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
#include "platform/python/runtime_cell.hpp"

namespace qb::ucpy {

// Called attached. nullptr with the exception set: PanicException on a fork
// mismatch, ValueError when the runtime cannot be built.
rt::ModuleRuntime* get_module_runtime();

using py::run_detached;

}  // namespace qb::ucpy
