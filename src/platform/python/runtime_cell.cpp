#include "platform/python/runtime_cell.hpp"

#include "platform/python/errors.hpp"
#include "platform/python/once.hpp"

namespace qb::py {
namespace {

PyResult<std::shared_ptr<rt::ModuleRuntime>> build_runtime() {
  auto built = rt::ModuleRuntime::create();
  if (!built) {
    raise_text(PyExc_RuntimeError, built.error().message);
    return kPyErr;
  }
  return std::move(*built);
}

}  // namespace

rt::ModuleRuntime* ProcessRuntimeCell::get() {
  auto cell = cell_.get_or_try_init(&build_runtime, DetachGate{});
  return cell ? (*cell)->get() : nullptr;
}

}  // namespace qb::py
