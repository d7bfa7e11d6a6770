// The borrow counter every object of our classes carries after its payload.
//
// 0 is free, n > 0 counts shared borrows (readers), -1 is one exclusive
// borrow (a setter swapping a field). Nothing ever waits: a conflicting
// borrow fails at once and the caller raises the borrow error. This header
// has no Python dependency so that the counter can be tested natively with
// real threads under ThreadSanitizer.
#pragma once

#include <atomic>
#include <cstdint>

namespace qb::py {

// kThreads: borrows may be taken by threads running at the same time (the
// free-threaded interpreter), so every step is one atomic operation. Without
// it, every borrow is taken and released by a thread holding the
// interpreter's lock, which orders them: plain loads and stores suffice.
template <bool kThreads>
class BasicBorrowCounter {
 public:
  // Takes a shared borrow unless the exclusive one is held.
  bool try_share() noexcept {
    std::int64_t seen = count_.load(std::memory_order_relaxed);
    if constexpr (!kThreads) {
      if (seen == -1) return false;
      count_.store(seen + 1, std::memory_order_relaxed);
      return true;
    }
    while (seen != -1) {
      if (count_.compare_exchange_weak(seen, seen + 1, std::memory_order_acq_rel,
                                       std::memory_order_relaxed)) {
        return true;
      }
    }
    return false;
  }
  void release_shared() noexcept {
    if constexpr (!kThreads) {
      count_.store(count_.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    } else {
      count_.fetch_sub(1, std::memory_order_release);
    }
  }

  // Takes the exclusive borrow only when no borrow at all is held; one attempt.
  bool try_exclusive() noexcept {
    std::int64_t expected = 0;
    if constexpr (!kThreads) {
      if (count_.load(std::memory_order_relaxed) != expected) return false;
      count_.store(-1, std::memory_order_relaxed);
      return true;
    }
    return count_.compare_exchange_strong(expected, -1, std::memory_order_acq_rel,
                                          std::memory_order_relaxed);
  }
  void release_exclusive() noexcept { count_.store(0, std::memory_order_release); }

  std::int64_t load() const noexcept { return count_.load(std::memory_order_acquire); }

 private:
  std::atomic<std::int64_t> count_{0};
};

using BorrowCounter = BasicBorrowCounter<true>;

static_assert(sizeof(BorrowCounter) == sizeof(std::int64_t));

}  // namespace qb::py
