#include "platform/runtime/once_cell.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Result = std::expected<std::string, int>;

TEST(OnceCell, FailedInitialiserLeavesCellEmptyForTheNextCaller) {
  qb::OnceCell<std::string> cell;
  auto failed = cell.get_or_try_init([] { return Result(std::unexpected(7)); });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), 7);
  EXPECT_EQ(cell.get(), nullptr);

  EXPECT_THROW((void)cell.get_or_try_init([]() -> Result { throw std::runtime_error("boom"); }),
               std::runtime_error);
  EXPECT_EQ(cell.get(), nullptr);

  auto filled = cell.get_or_try_init([] { return Result("first"); });
  ASSERT_TRUE(filled);
  EXPECT_EQ(**filled, "first");
  auto again = cell.get_or_try_init([] { return Result("second"); });
  EXPECT_EQ(*again, *filled);
  EXPECT_EQ(*cell.get(), "first");
}

TEST(OnceCell, ConcurrentCallersRunOneSuccessfulInitialiser) {
  qb::OnceCell<std::string> cell;
  std::atomic<int> attempts{0};
  constexpr int kThreads = 16;
  std::barrier start(kThreads);
  std::vector<const std::string*> seen(kThreads);
  std::vector<std::jthread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      for (;;) {
        // The first two initialisers fail; waiters must retry, not hang.
        auto r = cell.get_or_try_init([&]() -> Result {
          int n = attempts.fetch_add(1);
          if (n < 2) return std::unexpected(n);
          return "value";
        });
        if (r) {
          seen[i] = *r;
          return;
        }
      }
    });
  }
  threads.clear();
  EXPECT_EQ(attempts.load(), 3);
  for (auto* p : seen) EXPECT_EQ(p, cell.get());
}

}  // namespace
