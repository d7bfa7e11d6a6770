// A cell filled at most once, by the first initialiser that succeeds.
//
// Process-wide state (type objects, runtimes, the owner pid) lives in these
// cells. Unlike std::call_once, an initialiser may fail: the cell then stays
// empty and the next caller runs its own initialiser. Readers of a filled cell
// pay one acquire load. While a thread waits for another thread's initialiser
// it steps out through a Gate (the Python layer uses one that detaches from
// the interpreter), so a waiter never holds what the initialiser may need.
#pragma once

#include <atomic>
#include <condition_variable>
#include <concepts>
#include <expected>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>

namespace qb {

// A Gate is left before blocking on the cell and entered again afterwards;
// the initialiser itself runs entered.
struct NoGate {
  void leave() noexcept {}
  void enter() noexcept {}
};

template <class T>
class OnceCell {
 public:
  OnceCell() = default;
  OnceCell(const OnceCell&) = delete;
  OnceCell& operator=(const OnceCell&) = delete;
  // Process-wide cells are never destroyed while in use; a local one owns its value.
  ~OnceCell() {
    if (state_.load(std::memory_order_acquire) == kFull) value()->~T();
  }

  // The value, or nullptr while the cell is empty.
  const T* get() const noexcept {
    return state_.load(std::memory_order_acquire) == kFull ? value() : nullptr;
  }

  // Returns the value, running `init` (returning std::expected<T, E>) when the
  // cell is empty. Concurrent callers wait; if the initialiser fails, its error
  // goes to its own caller and one of the waiters tries next.
  template <class Init, class Gate = NoGate>
  auto get_or_try_init(Init&& init, Gate gate = {})
      -> std::expected<const T*, typename std::invoke_result_t<Init&>::error_type> {
    if (const T* v = get()) return v;
    gate.leave();
    std::unique_lock lock(mutex_);
    for (;;) {
      int s = state_.load(std::memory_order_acquire);
      if (s == kFull) {
        lock.unlock();
        gate.enter();
        return value();
      }
      if (s == kEmpty) break;
      changed_.wait(lock);
    }
    state_.store(kRunning, std::memory_order_relaxed);
    lock.unlock();
    gate.enter();

    // Whatever happens in the initialiser (error or exception), waiters must wake.
    struct Publish {
      OnceCell& cell;
      int state = kEmpty;
      ~Publish() {
        {
          std::lock_guard g(cell.mutex_);
          cell.state_.store(state, std::memory_order_release);
        }
        cell.changed_.notify_all();
      }
    } publish{*this};

    auto result = init();
    if (!result) return std::unexpected(std::move(result).error());
    ::new (static_cast<void*>(storage_)) T(std::move(*result));
    publish.state = kFull;
    return value();
  }

 private:
  static constexpr int kEmpty = 0, kRunning = 1, kFull = 2;

  const T* value() const noexcept { return std::launder(reinterpret_cast<const T*>(storage_)); }
  T* value() noexcept { return std::launder(reinterpret_cast<T*>(storage_)); }

  std::atomic<int> state_{kEmpty};
  std::mutex mutex_;
  std::condition_variable changed_;
  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace qb
