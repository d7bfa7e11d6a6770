#include "file-service-client-py/runtime.hpp"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <new>

#include "platform/python/errors.hpp"

namespace qb::py::fsmod {
namespace {

// The runtime of one process. A forked child finds its parent's runtime,
// whose worker threads did not survive the fork, and makes its own; the
// parent's slot is left alone (never freed, never used again).
struct Slot {
  pid_t pid;
  std::shared_ptr<rt::ModuleRuntime> runtime;
};

std::atomic<Slot*> ready{nullptr};
std::mutex creating;

// A fork taken while another thread held the lock would leave the child's
// copy locked forever; the child starts with a fresh one.
[[maybe_unused]] const int reset_in_child =
    pthread_atfork(nullptr, nullptr, [] { new (&creating) std::mutex; });

rt::ModuleRuntime* ready_for(pid_t pid) {
  Slot* slot = ready.load(std::memory_order_acquire);
  return slot != nullptr && slot->pid == pid ? slot->runtime.get() : nullptr;
}

}  // namespace

PyResult<rt::ModuleRuntime*> module_runtime() {
  const pid_t pid = getpid();
  if (rt::ModuleRuntime* runtime = ready_for(pid)) return runtime;
  // Wait detached for a thread that is creating it; create attached.
  PyThreadState* saved = PyEval_SaveThread();
  std::unique_lock lock(creating);
  rt::ModuleRuntime* runtime = ready_for(pid);
  PyEval_RestoreThread(saved);
  if (runtime) return runtime;
  auto created = rt::ModuleRuntime::create();
  if (!created) {
    raise_text(PyExc_RuntimeError, created.error().message);
    return kPyErr;
  }
  auto* slot = new Slot{pid, std::move(*created)};
  ready.store(slot, std::memory_order_release);
  return slot->runtime.get();
}

}  // namespace qb::py::fsmod
