// The fork count and the filling marks of each thread.
#include "platform/runtime/fork.hpp"

#include <pthread.h>

#include <atomic>

namespace qb::rt {
namespace {

// Process-wide by nature, written only by the fork handler.
std::atomic<unsigned> g_fork_generation{0};

// The calling thread's marks, innermost first.
thread_local FillingMark* tls_innermost = nullptr;

}  // namespace

// Runs in the child, in the thread that forked, while it is the only one.
void run_forked_hooks() noexcept {
  g_fork_generation.fetch_add(1, std::memory_order_relaxed);
  for (FillingMark* m = tls_innermost; m != nullptr; m = m->outer_) {
    if (m->forked_ != nullptr) m->forked_(m->what_);
  }
}

namespace {

// Registered when the extension is loaded (attached to the interpreter,
// during an import), so no fork can come while it is being registered.
[[maybe_unused]] const int g_registered = ::pthread_atfork(nullptr, nullptr, &run_forked_hooks);

// The standard library sets up the table behind atomic waits (once-cells
// sleep on their state word) at its first use, under a guard of its own: a
// fork while another thread held it would leave every wait or wake of the
// child blocked on it. It is set up here, at load, before any thread of
// ours exists.
[[maybe_unused]] const bool g_waits_ready = [] {
  std::atomic<unsigned> word{0};
  word.notify_all();
  return true;
}();

}  // namespace

unsigned fork_generation() noexcept {
  return g_fork_generation.load(std::memory_order_relaxed);
}

FillingMark::FillingMark(const void* what, Forked forked) noexcept
    : what_(what), forked_(forked), outer_(tls_innermost) {
  tls_innermost = this;
}

FillingMark::~FillingMark() { tls_innermost = outer_; }

bool FillingMark::held(const void* what) noexcept {
  for (const FillingMark* m = tls_innermost; m != nullptr; m = m->outer_) {
    if (m->what_ == what) return true;
  }
  return false;
}

}  // namespace qb::rt
