#include "file-service-client-py/runtime.hpp"

#include <memory>

#include "platform/python/errors.hpp"

namespace qb::py::fsmod {
namespace {

PyOnceCell<std::shared_ptr<rt::ModuleRuntime>> runtime_cell;

}  // namespace

PyResult<rt::ModuleRuntime*> module_runtime() {
  auto cell = runtime_cell.get_or_try_init([]() -> PyResult<std::shared_ptr<rt::ModuleRuntime>> {
    auto created = rt::ModuleRuntime::create();
    if (!created) {
      raise_text(PyExc_RuntimeError, created.error().message);
      return kPyErr;
    }
    return std::move(*created);
  });
  if (!cell) return kPyErr;
  return (*cell)->get();
}

}  // namespace qb::py::fsmod
