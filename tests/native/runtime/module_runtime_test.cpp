// The module runtime: worker count from the environment, tasks run on the
// workers in posting order, timers fire, block_on makes a runtime current.
#include "platform/runtime/module_runtime.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <latch>
#include <mutex>
#include <vector>

namespace {

using namespace qb::rt;

TEST(ModuleRuntime, WorkerCountComesFromTheEnvironment) {
  ::setenv(kWorkerThreadsVariable, "3", 1);
  EXPECT_EQ(default_worker_threads().value(), 3u);
  for (const char* bad : {"0", "", "two", "3x", "-1"}) {
    ::setenv(kWorkerThreadsVariable, bad, 1);
    auto n = default_worker_threads();
    ASSERT_FALSE(n) << bad;
    EXPECT_EQ(n.error().kind, RuntimeError::Kind::Config);
    auto runtime = ModuleRuntime::create();
    ASSERT_FALSE(runtime);
    EXPECT_EQ(runtime.error().message, n.error().message);
  }
  ::unsetenv(kWorkerThreadsVariable);
  EXPECT_GE(default_worker_threads().value(), 1u);
}

struct Recorded {
  Task task;
  int value;
  std::mutex* mutex;
  std::vector<int>* seen;
  std::latch* done;
};

TEST(ModuleRuntime, TasksRunOnAWorkerInPostingOrder) {
  auto runtime = ModuleRuntime::create({.worker_threads = 2}).value();
  EXPECT_EQ(runtime->worker_count(), 2u);
  Reactor& reactor = runtime->pick_reactor();
  std::mutex mutex;
  std::vector<int> seen;
  constexpr int kTasks = 500;  // more than one tick's worth
  std::latch done(kTasks);
  std::vector<Recorded> tasks(kTasks);
  for (int i = 0; i < kTasks; ++i) {
    tasks[i] = Recorded{{}, i, &mutex, &seen, &done};
    tasks[i].task.run = [](Task* t) {
      auto* r = reinterpret_cast<Recorded*>(t);
      std::lock_guard lock(*r->mutex);
      r->seen->push_back(r->value);
      r->done->count_down();
    };
    reactor.post(&tasks[i].task);
  }
  done.wait();
  std::lock_guard lock(mutex);
  for (int i = 0; i < kTasks; ++i) ASSERT_EQ(seen[i], i);
}

TEST(ModuleRuntime, BlockOnMakesTheRuntimeCurrent) {
  auto runtime = ModuleRuntime::create({.worker_threads = 1}).value();
  EXPECT_EQ(ModuleRuntime::current(), nullptr);
  int result = runtime->block_on([&] {
    EXPECT_EQ(ModuleRuntime::current(), runtime.get());
    return 7;
  });
  EXPECT_EQ(result, 7);
  EXPECT_EQ(ModuleRuntime::current(), nullptr);
}

}  // namespace
