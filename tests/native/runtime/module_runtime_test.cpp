// The module runtime: worker count from the environment, tasks run on the
// workers in posting order, timers fire, block_on makes a runtime current;
// a forked child fills its own process cells and destroys only its own.
#include "platform/runtime/module_runtime.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <expected>
#include <latch>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/child_process.hpp"
#include "platform/runtime/process_cell.hpp"

namespace {

using namespace qb::rt;
using namespace std::chrono_literals;
using qb::testing::in_child;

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

TEST(ProcessCell, AForkedChildFillsItsOwnValueAndTheParentKeepsItsOwn) {
  qb::ProcessCell<int> cell;
  auto fill = [&](int v) {
    return *cell.get_or_try_init([v]() -> std::expected<int, int> { return v; }).value();
  };
  EXPECT_EQ(fill(1), 1);
  EXPECT_EQ(in_child([&] { return fill(2) == 2 && fill(3) == 2 ? 0 : 1; }), "exit 0");
  EXPECT_EQ(fill(4), 1);

  // The fallback runtime too: the child's has workers that run its tasks.
  ModuleRuntime* parent = &ModuleRuntime::fallback();
  auto runs_its_own = [&] {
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
    return &own != parent && reactor.in_this_process() ? 0 : 1;
  };
  EXPECT_EQ(in_child(runs_its_own), "exit 0");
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
  auto fills_its_own = [&] {
    auto value = cell.get_or_try_init([]() -> std::expected<int, int> { return 2; });
    return value && **value == 2 ? 0 : 1;
  };
  EXPECT_EQ(in_child(fills_its_own), "exit 0");
  release.count_down();
  filler.join();
  EXPECT_EQ(*cell.get_or_try_init([]() -> std::expected<int, int> { return 3; }).value(), 1);
}

// Counts its destruction (a moved-from probe does not count).
struct Probe {
  int* destroyed;
  explicit Probe(int* d) : destroyed(d) {}
  Probe(Probe&& other) noexcept : destroyed(std::exchange(other.destroyed, nullptr)) {}
  ~Probe() {
    if (destroyed != nullptr) ++*destroyed;
  }
};

// A gate that tells when its thread is about to sleep in the cell.
struct LeaveSignal {
  std::atomic<bool>* left;
  void leave() noexcept { left->store(true); }
  void enter() noexcept {}
};

TEST(ProcessCell, AChildDestroysOnlyItsOwnValueAndNeverWaits) {
  using Filled = std::expected<Probe, int>;
  for (bool parent_filling : {false, true}) {
    for (bool child_fills : {false, true}) {
      int destroyed = 0;
      std::optional<qb::ProcessCell<Probe>> cell(std::in_place);
      std::atomic<bool> release{false}, left{false};
      std::latch filling(1);
      std::jthread filler, waiter;
      if (parent_filling) {
        // At the fork one thread of the parent fills the cell, another waits.
        filler = std::jthread([&] {
          (void)cell->get_or_try_init([&] {
            filling.count_down();
            while (!release.load()) std::this_thread::sleep_for(1ms);
            return Filled(Probe(&destroyed));
          });
        });
        filling.wait();
        waiter = std::jthread([&] {
          (void)cell->get_or_try_init([&] { return Filled(Probe(&destroyed)); },
                                      LeaveSignal{&left});
        });
        while (!left.load()) std::this_thread::yield();
        std::this_thread::sleep_for(20ms);
      } else {
        (void)cell->get_or_try_init([&] { return Filled(Probe(&destroyed)); });
      }
      const std::string end = in_child(
          [&] {
            if (child_fills) (void)cell->get_or_try_init([&] { return Filled(Probe(&destroyed)); });
            cell.reset();
            return destroyed;
          },
          5s);
      EXPECT_EQ(end, child_fills ? "exit 1" : "exit 0")
          << "parent filling: " << parent_filling << ", child fills: " << child_fills;
      release.store(true);
      filler = {};
      waiter = {};
      cell.reset();
      EXPECT_EQ(destroyed, 1) << "the parent destroys its own value";
    }
  }
}

}  // namespace
