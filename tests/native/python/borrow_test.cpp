// The binding layer's lock-free pieces under real threads: the borrow counter
// of every object and the once-cell behind type objects and enum members
// (with a gate standing in for detaching from the interpreter). Run under
// ThreadSanitizer by ./dev test --tsan.
#include "platform/python/borrow.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <expected>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/once_cell.hpp"

namespace {

constexpr int kThreads = 16;

template <class Body>
void run_threads(Body body) {
  std::barrier start(kThreads);
  std::vector<std::jthread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      body(t);
    });
  }
}

TEST(BorrowCounter, SharedAndExclusiveExcludeEachOther) {
  qb::py::BorrowCounter c;
  EXPECT_TRUE(c.try_share());
  EXPECT_TRUE(c.try_share());
  EXPECT_FALSE(c.try_exclusive());
  c.release_shared();
  c.release_shared();
  EXPECT_TRUE(c.try_exclusive());
  EXPECT_FALSE(c.try_share());
  EXPECT_FALSE(c.try_exclusive());
  c.release_exclusive();
  EXPECT_EQ(c.load(), 0);
}

// Readers copy a payload under shared borrows while writers replace it under
// the exclusive one: a reader never sees a half-written value (TSan would
// report the race), conflicts fail instead of waiting, and the counter ends at
// 0. Writers retry after a refusal (yielding) so that each gets its writes in.
TEST(BorrowCounter, GuardsAPayloadAcrossSixteenThreads) {
  constexpr int kWrites = 500, kReads = 20000;
  qb::py::BorrowCounter counter;
  std::string payload(64, 'a');
  std::atomic<int> writes{0}, reads{0}, refused{0};
  run_threads([&](int t) {
    if (t % 4 == 0) {
      for (int i = 0; i < kWrites; ++i) {
        while (!counter.try_exclusive()) {
          refused.fetch_add(1, std::memory_order_relaxed);
          std::this_thread::yield();
        }
        payload.assign(64, static_cast<char>('a' + (i % 26)));
        counter.release_exclusive();
        writes.fetch_add(1, std::memory_order_relaxed);
      }
      return;
    }
    for (int i = 0; i < kReads; ++i) {
      if (!counter.try_share()) {
        refused.fetch_add(1, std::memory_order_relaxed);
        continue;
      }
      std::string copy = payload;
      counter.release_shared();
      ASSERT_EQ(copy, std::string(64, copy[0]));
      reads.fetch_add(1, std::memory_order_relaxed);
    }
  });
  EXPECT_EQ(counter.load(), 0);
  EXPECT_EQ(writes.load(), kThreads / 4 * kWrites);
  EXPECT_GT(reads.load(), 0);
}

// The gate a waiting thread passes through; counts how often threads left.
struct CountingGate {
  std::atomic<int>* left;
  void leave() noexcept { left->fetch_add(1, std::memory_order_relaxed); }
  void enter() noexcept {}
};

TEST(OnceCell, SixteenThreadsShareOneValueAndRetryAfterAFailure) {
  qb::OnceCell<std::string> cell;
  std::atomic<int> runs{0}, left{0};
  std::vector<std::string> seen(kThreads);
  run_threads([&](int t) {
    auto value = cell.get_or_try_init(
        [&]() -> std::expected<std::string, int> {
          // The first initialiser fails; a later one fills the cell.
          if (runs.fetch_add(1) == 0) return std::unexpected(1);
          return std::string("type object");
        },
        CountingGate{&left});
    if (value) seen[static_cast<std::size_t>(t)] = **value;
  });
  int filled = 0;
  for (const std::string& s : seen) filled += s == "type object";
  EXPECT_GE(filled, kThreads - 1);
  EXPECT_EQ(runs.load(), 2);
  ASSERT_NE(cell.get(), nullptr);
  EXPECT_EQ(*cell.get(), "type object");
}

}  // namespace
