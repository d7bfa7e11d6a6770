// The calling thread's interrupter, when it is next polled, and the sleep
// that polls it.
#include "platform/runtime/interrupt.hpp"

#include <algorithm>
#include <thread>

#include "platform/runtime/fork.hpp"

namespace qb::rt {
namespace {

using Clock = std::chrono::steady_clock;

thread_local Interrupter* tls_interrupter = nullptr;
thread_local bool tls_raised = false;
thread_local bool tls_forked = false;
// The process the current scope began in.
thread_local unsigned tls_generation = 0;
thread_local Clock::time_point tls_due = Clock::time_point::max();
// The process the calling thread's current call (CallBegun) began in.
thread_local std::optional<unsigned> tls_call_generation;

}  // namespace

CallBegun::CallBegun() noexcept : generation_before_(tls_call_generation) {
  tls_call_generation = fork_generation();
}

CallBegun::~CallBegun() { tls_call_generation = generation_before_; }

InterruptScope::InterruptScope(Interrupter* interrupter) noexcept
    : previous_(tls_interrupter),
      raised_before_(tls_raised),
      forked_before_(tls_forked),
      generation_before_(tls_generation),
      due_before_(tls_due) {
  tls_interrupter = interrupter;
  const unsigned now = fork_generation();
  tls_generation = tls_call_generation.value_or(now);
  // Forked between the call's first instant and here (by code the call ran
  // before its work: a handler its signal check ran, an argument's
  // conversion): nothing of the call may start in this child.
  tls_raised = tls_forked = tls_generation != now;
  tls_due = interrupter != nullptr ? Clock::now() + kInterruptPollPeriod : Clock::time_point::max();
}

InterruptScope::~InterruptScope() {
  tls_interrupter = previous_;
  tls_raised = raised_before_;
  tls_forked = forked_before_;
  tls_generation = generation_before_;
  tls_due = due_before_;
}

bool poll_if_due() {
  if (tls_raised) return true;
  if (tls_interrupter == nullptr || Clock::now() < tls_due) return false;
  tls_raised = tls_interrupter->poll();
  // A handler that forked returned in both processes; the child's call
  // stops here, whatever the handler raised.
  if (fork_generation() != tls_generation) tls_raised = tls_forked = true;
  // Counted from the poll's end: a poll that waited for the interpreter
  // leaves the call a whole period of its own before the next.
  tls_due = Clock::now() + kInterruptPollPeriod;
  return tls_raised;
}

bool interrupt_forked() noexcept { return tls_forked; }

const char* stopped_text() noexcept { return tls_forked ? kForkedText : kInterruptedText; }

Clock::time_point poll_due() noexcept { return tls_raised ? Clock::time_point::min() : tls_due; }

bool refuse_reentry() {
  if (tls_interrupter == nullptr || !tls_interrupter->refuse_reentry()) return false;
  tls_raised = true;
  return true;
}

bool interrupt_raised() noexcept { return tls_raised; }

bool interruptible_sleep(std::chrono::nanoseconds pause) {
  const auto end = Clock::now() + pause;
  while (!poll_if_due()) {
    if (Clock::now() >= end) return true;
    std::this_thread::sleep_until(std::min(end, tls_due));
  }
  return false;
}

}  // namespace qb::rt
