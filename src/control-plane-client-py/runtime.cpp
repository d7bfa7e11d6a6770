#include "control-plane-client-py/runtime.hpp"

#include <Python.h>
#include <pthread.h>

#include <atomic>
#include <memory>

#include "platform/python/errors.hpp"
#include "platform/python/once.hpp"

namespace qb::py {
namespace {

PyOnceCell<std::shared_ptr<rt::ModuleRuntime>> runtime_cell;

// Set in a child forked after the runtime started. The child inherits the
// runtime's state but none of its worker threads, so a request there would
// wait forever for a worker that does not exist; until the transport can
// rebuild its workers and connection pools in a child, such a call fails at
// once instead.
std::atomic<bool> forked_after_start{false};

void mark_forked_child() { forked_after_start.store(true, std::memory_order_relaxed); }

PyResult<std::shared_ptr<rt::ModuleRuntime>> build_runtime() {
  // Registered before any worker starts (a retry registers again, harmlessly).
  if (pthread_atfork(nullptr, nullptr, &mark_forked_child) != 0) {
    raise_text(PyExc_RuntimeError, "cannot watch for fork(): out of memory");
    return kPyErr;
  }
  auto built = rt::ModuleRuntime::create();
  if (!built) {
    raise_text(PyExc_RuntimeError, built.error().message);
    return kPyErr;
  }
  return std::move(*built);
}

}  // namespace

rt::ModuleRuntime* module_runtime() {
  if (forked_after_start.load(std::memory_order_relaxed)) {
    raise_text(PyExc_RuntimeError,
               "the control-plane runtime was started before this process was forked and its "
               "worker threads do not exist here; use the clients in the process that started "
               "it, or start child processes with the spawn or forkserver method");
    return nullptr;
  }
  if (const auto* ready = runtime_cell.get()) return ready->get();
  auto cell = runtime_cell.get_or_try_init(&build_runtime);
  return cell ? (*cell)->get() : nullptr;
}

}  // namespace qb::py
