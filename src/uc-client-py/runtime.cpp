#include "uc-client-py/runtime.hpp"

#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>

#include "platform/python/errors.hpp"
#include "platform/python/panic.hpp"
#include "platform/runtime/reactor.hpp"

namespace qb::ucpy {
namespace {

// 0 until the first call of the process stores its id; inherited by a fork.
std::atomic<pid_t> owner_pid{0};
// One more than the fork generation in which a call last found itself in
// the owner's process (0: none yet). Until a fork changes the generation,
// calls skip asking the kernel for the process id.
std::atomic<unsigned> owner_generation{0};

// A child never reaches it after its parent's first call: the owner's id,
// recorded before the runtime is built, refuses the child first.
py::PyOnceCell<std::shared_ptr<rt::ModuleRuntime>> runtime_cell;

// The id the first call recorded (this process's, when it is the first).
pid_t record_owner(pid_t current) {
  pid_t seen = 0;
  if (owner_pid.compare_exchange_strong(seen, current, std::memory_order_acq_rel)) return current;
  return seen;
}

// Whatever stopped the build (threads or descriptors refused, a malformed
// worker count), the call raises ValueError and the cell stays empty, so the
// next call tries again once the cause is gone.
py::PyResult<std::shared_ptr<rt::ModuleRuntime>> create_module_runtime() {
  auto built = rt::ModuleRuntime::create();
  if (built) return std::move(*built);
  py::raise_text(PyExc_ValueError,
                 "The asynchronous runtime could not be created. " + built.error().message);
  return py::kPyErr;
}

}  // namespace

rt::ModuleRuntime* get_module_runtime() {
  const unsigned generation = rt::fork_generation() + 1;
  if (owner_generation.load(std::memory_order_acquire) == generation) {
    if (const auto* ready = runtime_cell.get()) return ready->get();
  }
  const pid_t current = getpid();
  pid_t owner = owner_pid.load(std::memory_order_acquire);
  if (owner == 0) owner = record_owner(current);
  if (owner != current) {
    py::raise_panic(
        "Forked process detected: the current process id is " + std::to_string(current) +
        " but the asynchronous runtime was created by process id " + std::to_string(owner) +
        ". The asynchronous runtime does not support forked processes (a known "
        "limitation, tracked in the runtime's issue tracker). If you are seeing this "
        "message while using Python multithreading, start processes with the `spawn` "
        "or `forkserver` mode instead.");
    return nullptr;
  }
  owner_generation.store(generation, std::memory_order_release);
  if (const auto* ready = runtime_cell.get()) return ready->get();
  auto cell = runtime_cell.get_or_try_init(&create_module_runtime);
  return cell ? (*cell)->get() : nullptr;
}

}  // namespace qb::ucpy
