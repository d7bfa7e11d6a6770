/*
 * Hands out the process's module runtime from one function-local static ProcessRuntimeCell.
 */
#include "control-plane-client-py/runtime.hpp"

namespace qb::py {

rt::ModuleRuntime* module_runtime() {
  static ProcessRuntimeCell cell;
  return cell.get();
}

}  // namespace qb::py
