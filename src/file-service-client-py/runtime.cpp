#include "file-service-client-py/runtime.hpp"

#include <memory>

#include "platform/python/errors.hpp"
#include "platform/runtime/process_cell.hpp"

namespace qb::py::fsmod {
namespace {

// A forked child builds its own: the parent's workers stayed behind.
ProcessCell<std::shared_ptr<rt::ModuleRuntime>> runtime_cell;

PyResult<std::shared_ptr<rt::ModuleRuntime>> build_runtime() {
  auto created = rt::ModuleRuntime::create();
  if (!created) {
    raise_text(PyExc_RuntimeError, created.error().message);
    return kPyErr;
  }
  return std::move(*created);
}

}  // namespace

PyResult<rt::ModuleRuntime*> module_runtime() {
  auto cell = runtime_cell.get_or_try_init(&build_runtime, DetachGate{});
  if (!cell) return kPyErr;
  return (*cell)->get();
}

}  // namespace qb::py::fsmod
