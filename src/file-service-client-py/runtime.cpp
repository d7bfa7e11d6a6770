/*
 * Holds the process's module runtime in one static cell, created on first call.
 */
#include "file-service-client-py/runtime.hpp"

namespace qb::py::fsmod {

rt::ModuleRuntime* module_runtime() {
  static ProcessRuntimeCell cell;
  return cell.get();
}

}  // namespace qb::py::fsmod
