// How a blocked call answers signals. Python runs signal handlers only in
// its main thread, and only while that thread is attached to the
// interpreter; a call waiting detached there for the network would keep
// Ctrl-C waiting as long as the server does. So the binding layer installs
// an `Interrupter` for the duration of such a call, and every wait of the
// transport (for a response head, a body chunk, a retry pause) wakes at
// least every `kInterruptPollPeriod` to poll it. Once a handler has raised,
// the call abandons what it waits for and sends nothing more.
//
// Threads without an interrupter (every other thread, native code) wait as
// before, with no periodic wake.
#pragma once

#include <chrono>

namespace qb::rt {

inline constexpr std::chrono::milliseconds kInterruptPollPeriod{100};

class Interrupter {
 public:
  virtual ~Interrupter() = default;
  // Runs the pending signal handlers; true when one raised. Called only by
  // the thread that installed it, with no lock held.
  virtual bool poll() = 0;
};

// Installs an interrupter for the calling thread (none: `nullptr`) for the
// life of the scope; the previous one comes back afterwards.
class InterruptScope {
 public:
  explicit InterruptScope(Interrupter* interrupter) noexcept;
  ~InterruptScope();
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;

 private:
  Interrupter* previous_;
  bool raised_before_;
};

// The calling thread's interrupter, or null.
Interrupter* current_interrupter() noexcept;

// Polls the calling thread's interrupter (if any); true once a handler has
// raised in the current scope, and from then on without polling again.
bool poll_interrupt();
// Whether a handler has raised in the current scope (no polling).
bool interrupt_raised() noexcept;

// Sleeps for `pause`, in slices of at most kInterruptPollPeriod when the
// thread has an interrupter; returns early (false) once a handler raised.
bool interruptible_sleep(std::chrono::nanoseconds pause);

}  // namespace qb::rt
