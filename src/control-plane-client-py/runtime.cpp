#include "control-plane-client-py/runtime.hpp"

#include <Python.h>

#include <memory>

#include "platform/python/errors.hpp"
#include "platform/python/once.hpp"

namespace qb::py {
namespace {

PyOnceCell<std::shared_ptr<rt::ModuleRuntime>> runtime_cell;

}  // namespace

rt::ModuleRuntime* module_runtime() {
  if (const auto* ready = runtime_cell.get()) return ready->get();
  auto cell = runtime_cell.get_or_try_init([]() -> PyResult<std::shared_ptr<rt::ModuleRuntime>> {
    auto built = rt::ModuleRuntime::create();
    if (!built) {
      raise_text(PyExc_RuntimeError, built.error().message);
      return kPyErr;
    }
    return std::move(*built);
  });
  return cell ? (*cell)->get() : nullptr;
}

}  // namespace qb::py
