// A cell filled at most once, by the first initialiser that succeeds.
//
// Process-wide state (type objects, runtimes, the owner pid) lives in these
// cells. Unlike std::call_once, an initialiser may fail: the cell then stays
// empty and the next caller runs its own initialiser. Readers of a filled cell
// pay one acquire load. While a thread waits for another thread's initialiser
// it steps out through a Gate (the Python layer uses one that detaches from
// the interpreter), so a waiter never holds what the initialiser may need.
//
// Waiting is a futex on the state word itself (std::atomic::wait), with no
// mutex or condition variable beside it: the cell holds nothing that a
// waiter is registered in, so destroying it never waits for or depends on
// the threads that wait there. That matters at exit while a thread of the
// process still waits, and in a child made by fork, whose copy of the cell
// may count waiters that only exist in the parent.
//
// A thread that asks again for the cell it is filling (its initialiser ran
// code that came back here) would wait for itself for ever; it is refused at
// once instead. A gate with a `reentered()` member says what the refusal is:
// it returns the initialiser's error. Without one, re-entry is a bug of ours
// (native initialisers run no foreign code) and the process stops loudly.
//
// fork() may come while a thread of the parent runs an initialiser; the
// child has no such thread, so nothing would ever fill its copy of the cell.
// The running state names the process (rt::fork_generation) whose thread
// runs the initialiser. A cell made with AfterFork::Refill is then filled
// anew by the child, as if it were empty: right for initialisers that only
// build objects, which the child can build again. A cell made with
// AfterFork::Wait keeps waiting: an initialiser that a fork cut half-way
// (a library's own set-up under its own lock) must not run twice, so such a
// cell is filled where no fork can cut it. When the initialiser itself
// forked (code it ran called fork), the child's only thread is still inside
// it: the cell's running state becomes the child's at the fork, and the
// child waits for, or refuses, as the parent does.
#pragma once

#include <atomic>
#include <concepts>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/runtime/fork.hpp"

namespace qb {

// What a child made by fork does with a cell that a thread of its parent
// was filling at the moment of the fork (see above).
enum class AfterFork { Wait, Refill };

// A Gate is left before blocking on the cell and entered again afterwards;
// the initialiser itself runs entered.
struct NoGate {
  void leave() noexcept {}
  void enter() noexcept {}
};

// A gate that turns re-entry into the initialiser's error E.
template <class Gate, class E>
concept ReportsReentry = requires(Gate& gate) {
  { gate.reentered() } -> std::convertible_to<E>;
};

namespace detail {

[[noreturn]] inline void once_cell_reentered() noexcept {
  std::fputs("quillbrook: a once-cell was asked for again by the initialiser filling it\n", stderr);
  std::abort();
}

}  // namespace detail

template <class T, AfterFork kAfterFork = AfterFork::Wait>
class OnceCell {
 public:
  OnceCell() = default;
  OnceCell(const OnceCell&) = delete;
  OnceCell& operator=(const OnceCell&) = delete;
  // A local cell owns its value. Nothing else is torn down: a thread that
  // still waits here (at exit) keeps sleeping on memory that stays mapped.
  ~OnceCell() {
    if (state_.load(std::memory_order_acquire) == kFull) value()->~T();
  }

  // The value, or nullptr while the cell is empty.
  const T* get() const noexcept {
    return state_.load(std::memory_order_acquire) == kFull ? value() : nullptr;
  }

  // True while an initialiser runs (or ran in a parent when this process
  // was forked).
  bool filling() const noexcept { return is_running(state_.load(std::memory_order_acquire)); }

  // Returns the value, running `init` (returning std::expected<T, E>) when the
  // cell is empty. Concurrent callers wait; if the initialiser fails, its error
  // goes to its own caller and one of the waiters tries next. The thread
  // running the initialiser is refused (see above) if it asks again.
  template <class Init, class Gate = NoGate>
  auto get_or_try_init(Init&& init, Gate gate = {})
      -> std::expected<const T*, typename std::invoke_result_t<Init&>::error_type> {
    using E = typename std::invoke_result_t<Init&>::error_type;
    if (const T* v = get()) return v;
    if (filled_by_this_thread()) {
      if constexpr (ReportsReentry<Gate, E>) {
        return std::unexpected<E>(gate.reentered());
      } else {
        detail::once_cell_reentered();
      }
    }
    if (!claim(state_.load(std::memory_order_acquire))) {
      gate.leave();
      const bool claimed = wait_full_or_claim();
      gate.enter();
      if (!claimed) return value();
    }

    // Whatever happens in the initialiser (error or exception), waiters must wake.
    struct Publish {
      OnceCell& cell;
      unsigned state = kEmpty;
      ~Publish() {
        cell.state_.store(state, std::memory_order_release);
        cell.state_.notify_all();
      }
    } publish{*this};
    const rt::FillingMark filling(this, &claim_for_child);

    auto result = init();
    if (!result) return std::unexpected(std::move(result).error());
    ::new (static_cast<void*>(storage_)) T(std::move(*result));
    publish.state = kFull;
    return value();
  }

 private:
  // The state word: empty, full, or running in the process of a fork
  // generation (kept modulo 2^30: a line of that many nested forks is not a
  // concern).
  static constexpr unsigned kEmpty = 0, kFull = 1, kRunningTag = 2;
  static constexpr unsigned running(unsigned generation) noexcept {
    return generation << 2 | kRunningTag;
  }
  static constexpr bool is_running(unsigned state) noexcept { return (state & kRunningTag) != 0; }

  // Whether `state`, last seen, lets this thread's initialiser take the
  // cell: an empty cell, or (under Refill) one whose initialiser ran in a
  // parent process.
  static bool claimable(unsigned state, unsigned mine) noexcept {
    if (state == kEmpty) return true;
    return kAfterFork == AfterFork::Refill && is_running(state) && state != mine;
  }

  // Takes the cell, seen in `state`, for this thread's initialiser.
  bool claim(unsigned state) noexcept {
    const unsigned mine = running(rt::fork_generation());
    return claimable(state, mine) &&
           state_.compare_exchange_strong(state, mine, std::memory_order_acquire,
                                          std::memory_order_relaxed);
  }

  // The filling thread forked from inside the initialiser: in the child it
  // still fills the cell, which is now the child's.
  static void claim_for_child(const void* cell) noexcept {
    auto* self = static_cast<OnceCell*>(const_cast<void*>(cell));
    self->state_.store(running(rt::fork_generation()), std::memory_order_relaxed);
  }

  bool filled_by_this_thread() const noexcept { return rt::FillingMark::held(this); }

  // Sleeps while another thread's initialiser runs; false once the cell is
  // full, true when this thread took it (it fell empty, or under Refill its
  // initialiser stayed in a parent).
  bool wait_full_or_claim() noexcept {
    const unsigned mine = running(rt::fork_generation());
    for (;;) {
      const unsigned s = state_.load(std::memory_order_acquire);
      if (s == kFull) return false;
      if (claimable(s, mine)) {
        if (claim(s)) return true;
        continue;
      }
      state_.wait(s, std::memory_order_acquire);
    }
  }

  const T* value() const noexcept { return std::launder(reinterpret_cast<const T*>(storage_)); }
  T* value() noexcept { return std::launder(reinterpret_cast<T*>(storage_)); }

  std::atomic<unsigned> state_{kEmpty};
  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace qb
