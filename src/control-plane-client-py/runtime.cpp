#include "control-plane-client-py/runtime.hpp"

#include <Python.h>

#include <memory>

#include "platform/python/errors.hpp"
#include "platform/python/once.hpp"
#include "platform/runtime/process_cell.hpp"

namespace qb::py {
namespace {

// A forked child builds its own runtime: the parent's workers stayed behind.
ProcessCell<std::shared_ptr<rt::ModuleRuntime>> runtime_cell;

PyResult<std::shared_ptr<rt::ModuleRuntime>> build_runtime() {
  auto built = rt::ModuleRuntime::create();
  if (!built) {
    raise_text(PyExc_RuntimeError, built.error().message);
    return kPyErr;
  }
  return std::move(*built);
}

}  // namespace

rt::ModuleRuntime* module_runtime() {
  auto cell = runtime_cell.get_or_try_init(&build_runtime, DetachGate{});
  return cell ? (*cell)->get() : nullptr;
}

}  // namespace qb::py
