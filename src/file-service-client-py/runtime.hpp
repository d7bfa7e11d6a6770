// The module's runtime: one process-wide cell, filled by the first call that
// needs it and never replaced (a forked child fills its own, and the
// clients' connection pools start afresh there). A failed creation leaves the cell empty (the
// next call tries again) and raises RuntimeError with the failure's text.
#pragma once

#include <Python.h>

#include "platform/python/once.hpp"
#include "platform/runtime/module_runtime.hpp"

namespace qb::py::fsmod {

// Called attached; waits detached while another thread creates the runtime.
PyResult<rt::ModuleRuntime*> module_runtime();

}  // namespace qb::py::fsmod
