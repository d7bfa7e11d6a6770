// The module runtime: worker count from the environment, tasks run on the
// workers in posting order, timers fire, block_on makes a runtime current;
// a forked child fills its own process cells.
#include "platform/runtime/module_runtime.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/runtime/process_cell.hpp"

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

// Runs `body` in a forked child; true when it exited with 0 (a child that
// hangs is ended by an alarm).
template <class F>
bool in_child(F body) {
  pid_t child = ::fork();
  if (child == 0) {
    ::alarm(10);
    ::_exit(body() ? 0 : 1);
  }
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(ProcessCell, AForkedChildFillsItsOwnValueAndTheParentKeepsItsOwn) {
  qb::ProcessCell<int> cell;
  auto fill = [&](int v) {
    return *cell.get_or_try_init([v]() -> std::expected<int, int> { return v; }).value();
  };
  EXPECT_EQ(fill(1), 1);
  EXPECT_TRUE(in_child([&] { return fill(2) == 2 && fill(3) == 2; }));
  EXPECT_EQ(fill(4), 1);

  // The fallback runtime too: the child's has workers that run its tasks.
  ModuleRuntime* parent = &ModuleRuntime::fallback();
  EXPECT_TRUE(in_child([&] {
    ModuleRuntime& own = ModuleRuntime::fallback();
    Reactor& reactor = own.pick_reactor();
    std::latch ran(1);
    struct Signal {
      Task task;
      std::latch* ran;
    } signal{{}, &ran};
    signal.task.run = [](Task* t) { reinterpret_cast<Signal*>(t)->ran->count_down(); };
    reactor.post(&signal.task);
    ran.wait();
    return &own != parent && reactor.in_this_process();
  }));
  EXPECT_EQ(&ModuleRuntime::fallback(), parent);
}

TEST(ProcessCell, AChildIsNotBlockedByAnInitialiserRunningInTheParentAtTheFork) {
  qb::ProcessCell<int> cell;
  std::latch entered(1), release(1);
  std::thread filler([&] {
    (void)cell.get_or_try_init([&]() -> std::expected<int, int> {
      entered.count_down();
      release.wait();
      return 1;
    });
  });
  entered.wait();
  EXPECT_TRUE(in_child([&] {
    return *cell.get_or_try_init([]() -> std::expected<int, int> { return 2; }).value() == 2;
  }));
  release.count_down();
  filler.join();
  EXPECT_EQ(*cell.get_or_try_init([]() -> std::expected<int, int> { return 3; }).value(), 1);
}

}  // namespace
