// The calling thread's interrupter and the sleep that polls it.
#include "platform/runtime/interrupt.hpp"

#include <algorithm>
#include <thread>

namespace qb::rt {
namespace {

thread_local Interrupter* tls_interrupter = nullptr;
thread_local bool tls_raised = false;

}  // namespace

InterruptScope::InterruptScope(Interrupter* interrupter) noexcept
    : previous_(tls_interrupter), raised_before_(tls_raised) {
  tls_interrupter = interrupter;
  tls_raised = false;
}

InterruptScope::~InterruptScope() {
  tls_interrupter = previous_;
  tls_raised = raised_before_;
}

Interrupter* current_interrupter() noexcept { return tls_interrupter; }

bool poll_interrupt() {
  if (tls_raised) return true;
  if (tls_interrupter != nullptr && tls_interrupter->poll()) tls_raised = true;
  return tls_raised;
}

bool interrupt_raised() noexcept { return tls_raised; }

bool interruptible_sleep(std::chrono::nanoseconds pause) {
  if (tls_interrupter == nullptr) {
    std::this_thread::sleep_for(pause);
    return true;
  }
  const auto end = std::chrono::steady_clock::now() + pause;
  for (;;) {
    if (poll_interrupt()) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) return true;
    std::this_thread::sleep_for(std::min<std::chrono::nanoseconds>(end - now, kInterruptPollPeriod));
  }
}

}  // namespace qb::rt
