// How a blocked call answers signals. Python runs signal handlers only in
// its main thread, and only while that thread is attached to the
// interpreter; a call waiting detached there for the network would keep
// Ctrl-C waiting as long as the server does. So the binding layer installs
// an `Interrupter` for the duration of such a call, and the call polls it
// at least every `kInterruptPollPeriod` of its own running time, however
// that time is spent: in one long wait, or in a run of replies that each
// come at once (an endless listing of empty pages, a stream of empty
// messages). Once a handler has raised, the call abandons what it waits
// for and sends nothing more.
//
// One instant per thread says when the next poll is due. Every wait of the
// transport (for a lane, a response head, a body chunk, a retry pause),
// every attempt and every piece of a body read asks `poll_if_due`, which
// costs one read of the steady clock until the instant has passed; the
// waits time their wake-up by that same instant. A poll is not cheap (the
// binding layer's re-attaches to the interpreter), so it never runs early.
//
// Threads without an interrupter (every other thread, native code) wait as
// before, with no periodic wake.
//
// A handler may call fork() and return in both processes. In the child,
// everything the call began belongs to the parent: its connection, its
// handles, the worker it waits on, the locks it left to poll (a thread of
// the parent may have held them at the fork). A poll tells the child so:
// the call stops as if a handler had raised, and every wait of the call
// returns without taking back a lock it left for the poll. The parent's
// call goes on as if nothing happened. The call itself is the parent's from
// its first instant (CallBegun), so a fork before its interrupter is even
// installed stops it just the same, before it sends anything.
#pragma once

#include <chrono>
#include <optional>

namespace qb::rt {

inline constexpr std::chrono::milliseconds kInterruptPollPeriod{100};

// What a call that a handler interrupted fails with (the binding layer
// raises the handler's exception in its place).
inline constexpr const char* kInterruptedText = "interrupted by a signal";

// What a call fails with in a child that a handler it ran forked.
inline constexpr const char* kForkedText =
    "the call was begun before this process was forked; only the parent process can finish it";

class Interrupter {
 public:
  virtual ~Interrupter() = default;
  // Runs the pending signal handlers; true when one raised. Called only by
  // the thread that installed it, with no lock held.
  virtual bool poll() = 0;
  // The call cannot go on: it was made by code that a poll ran (a handler)
  // while this thread waited for the very thing the call needs, so it would
  // wait for itself. Keeps the binding's own error for the call to end
  // with; false when there is none (the call fails with its own text).
  virtual bool refuse_reentry() { return false; }
};

// Marks, for its scope, a call that Python code made of the calling thread:
// the process the call began in is taken at its first instant. Before its
// work starts the call may already run signal handlers (it answers those
// pending, and converting an argument may run Python code), and one of
// them may fork: the call is still the parent's, and the child must send
// nothing of it. Calls nest (a handler a call's poll runs may make one).
class CallBegun {
 public:
  CallBegun() noexcept;
  ~CallBegun();
  CallBegun(const CallBegun&) = delete;
  CallBegun& operator=(const CallBegun&) = delete;

 private:
  std::optional<unsigned> generation_before_;
};

// Installs an interrupter for the calling thread (none: `nullptr`) for the
// life of the scope, its first poll due a period after the scope begins;
// the previous one (and its due instant) comes back afterwards. The scope
// belongs to the process its call began in (CallBegun), or without one, to
// the process it began in. Begun in a child forked since the call began (by
// code the call ran before its work), the scope is stopped from the start,
// as after a poll that saw the fork: the call's first step fails with
// kForkedText.
class InterruptScope {
 public:
  explicit InterruptScope(Interrupter* interrupter) noexcept;
  ~InterruptScope();
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;

 private:
  Interrupter* previous_;
  bool raised_before_;
  bool forked_before_;
  unsigned generation_before_;
  std::chrono::steady_clock::time_point due_before_;
};

// Polls the calling thread's interrupter if its poll is due, and makes the
// next one due a period after this one ends; true once a handler has raised
// in the current scope, or once a handler forked and this is the child
// (from then on without polling again). Without an interrupter: false,
// without reading the clock.
bool poll_if_due();

// When poll_if_due will next poll: never (the latest instant) without an
// interrupter, at once (the earliest) once a handler has raised. A wait
// wakes by this instant at the latest.
std::chrono::steady_clock::time_point poll_due() noexcept;

// Whether a handler that a poll of the current scope ran forked, and this
// process is the child: the call stops and touches nothing it began.
bool interrupt_forked() noexcept;

// The words of a call that a poll stopped: kForkedText in a child that a
// handler forked, else kInterruptedText.
const char* stopped_text() noexcept;

// poll_if_due for a wait that holds `lock`: released while the interrupter
// runs (a poll may wait for the interpreter), and only then. In a child
// that a handler forked it stays released: it is the parent's copy, and a
// thread of the parent may have held it at the fork.
template <class Lock>
bool poll_if_due(Lock& lock) {
  const std::chrono::steady_clock::time_point due = poll_due();
  if (due == std::chrono::steady_clock::time_point::max() ||
      std::chrono::steady_clock::now() < due) {
    return false;
  }
  lock.unlock();
  const bool stop = poll_if_due();
  if (!interrupt_forked()) lock.lock();
  return stop;
}

// Ends the calling thread's current call as refused (Interrupter::
// refuse_reentry): true when its interrupter took the refusal, after which
// the call fails as interrupted.
bool refuse_reentry();

// Whether a handler has raised (or forked, see interrupt_forked) in the
// current scope (no polling).
bool interrupt_raised() noexcept;

// Sleeps for `pause`, waking whenever a poll is due; returns early (false)
// once a handler raised.
bool interruptible_sleep(std::chrono::nanoseconds pause);

}  // namespace qb::rt
