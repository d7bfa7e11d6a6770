// The module's one runtime, shared by every client of the process (one per
// process: a forked child builds its own, and the clients' connection pools
// start afresh there).
#pragma once

#include "platform/python/runtime_cell.hpp"

namespace qb::py::fsmod {

// Called attached; nullptr with RuntimeError set on failure.
rt::ModuleRuntime* module_runtime();

}  // namespace qb::py::fsmod
