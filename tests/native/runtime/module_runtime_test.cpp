// The module runtime: worker count from the environment, tasks run on the
// workers in posting order, block_on makes a runtime current; a worker's
// thread comes with work and goes when idle (never while a handler is busy,
// never losing a post, never two at once), and what it drove waits for the
// next one; a forked child fills its own process cells and destroys only
// its own.
#include "platform/runtime/module_runtime.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <expected>
#include <latch>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/child_process.hpp"
#include "platform/runtime/process_cell.hpp"
#include "runtime/reactor_probe.hpp"

namespace {

using namespace qb::rt;
using namespace std::chrono_literals;
using qb::testing::in_child;
using qb::testing::reactor_thread;
using qb::testing::thread_alive;
using qb::testing::thread_ends;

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
  qb::testing::wait_seen(done);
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

// Runs `fn` on the reactor's thread and waits for it.
template <class F>
void on_reactor(Reactor& reactor, F fn) {
  std::latch ran(1);
  struct Call {
    Task task;
    F* fn;
    std::latch* ran;
  } call{{}, &fn, &ran};
  call.task.run = [](Task* t) {
    auto* c = reinterpret_cast<Call*>(t);
    (*c->fn)();
    c->ran->count_down();
  };
  reactor.post(&call.task);
  qb::testing::wait_seen(ran);
}

// A handler that counts what the reactor drove for it, busy while told so.
struct CountingHandler final : ReactorHandler {
  int fd = -1;
  std::atomic<bool> is_busy{false};
  std::atomic<int> io{0}, timers{0};

  void on_io(int, std::uint32_t) override {
    char byte;
    (void)!::read(fd, &byte, 1);
    ++io;
  }
  void on_timer() override { ++timers; }
  bool busy() const noexcept override { return is_busy.load(); }
};

TEST(ModuleRuntime, AWorkerThreadEndsWhenIdleAndTheNextPostStartsOneThatFindsWhatItHeld) {
  auto runtime = ModuleRuntime::create({.worker_threads = 1, .idle_limit = 50ms}).value();
  Reactor& reactor = runtime->pick_reactor();
  EXPECT_EQ(reactor.threads_started(), 0u) << "a runtime starts no thread of its own";

  // The first thread registers a handler watching a pipe, with a timer
  // armed past the idle limit; neither keeps it.
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  CountingHandler handler;
  handler.fd = pipe_fds[0];
  std::uint32_t id = 0;
  on_reactor(reactor, [&] {
    id = reactor.add_handler(&handler);
    reactor.watch(id, pipe_fds[0], EPOLLIN, false);
    reactor.arm_timer(id, Reactor::Clock::now() + 200ms);
  });
  const pid_t first = reactor_thread(reactor);
  ASSERT_TRUE(thread_ends(first));
  std::this_thread::sleep_for(250ms);  // the timer falls due with no thread
  ASSERT_EQ(::write(pipe_fds[1], "x", 1), 1);

  // The next thread fires the overdue timer and dispatches the socket's
  // event at its first tick, before the task that started it.
  const auto started = reactor.threads_started();
  const pid_t second = reactor_thread(reactor);
  EXPECT_NE(second, first);
  EXPECT_EQ(reactor.threads_started(), started + 1);
  EXPECT_EQ(handler.timers.load(), 1);
  EXPECT_EQ(handler.io.load(), 1);

  on_reactor(reactor, [&] {
    reactor.unwatch(pipe_fds[0]);
    reactor.remove_handler(id);
  });
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
  EXPECT_TRUE(thread_ends(second));
}

TEST(ModuleRuntime, ABusyHandlerKeepsItsThreadPastTheIdleLimit) {
  auto runtime = ModuleRuntime::create({.worker_threads = 1, .idle_limit = 20ms}).value();
  Reactor& reactor = runtime->pick_reactor();
  CountingHandler handler;
  handler.is_busy = true;
  std::uint32_t id = 0;
  on_reactor(reactor, [&] { id = reactor.add_handler(&handler); });
  const pid_t tid = reactor_thread(reactor);
  std::this_thread::sleep_for(300ms);  // fifteen idle limits
  EXPECT_TRUE(thread_alive(tid));
  EXPECT_EQ(reactor.threads_started(), 1u);

  handler.is_busy = false;
  EXPECT_TRUE(thread_ends(tid));
  on_reactor(reactor, [&] { reactor.remove_handler(id); });
}

// Posters race threads that end as soon as they run out of work, each
// posting within a few microseconds of its last task's run (as the thread
// ends) and waiting for the task before the next, so that a task left
// queued with no thread is not rescued by a later post of its own. Two
// posters a reactor mix every kind; a poster alone with post_with_thread
// has no other poster to rescue its task either. Every task runs, and never
// two of one reactor at once.
TEST(ModuleRuntime, PostsRacingTheIdleEndAreNeverLostAndNeverRunTwoAtOnce) {
  enum class Kinds { Mixed, WithThreadOnly };
  struct Case {
    const char* name;
    int posters_each;
    Kinds kinds;
  };
  for (const Case& c : {Case{"two posters of every kind", 2, Kinds::Mixed},
                        Case{"one poster, post_with_thread", 1, Kinds::WithThreadOnly}}) {
    SCOPED_TRACE(c.name);
    constexpr int kReactors = 2;
    constexpr int kRounds = 3000;
    auto runtime =
        ModuleRuntime::create({.worker_threads = kReactors, .idle_limit = 0ms}).value();
    struct PerReactor {
      Reactor* reactor;
      std::atomic<int> inside{0};
      std::atomic<bool> overlapped{false};
    };
    std::vector<PerReactor> reactors(kReactors);
    for (auto& r : reactors) r.reactor = &runtime->pick_reactor();
    struct Counted {
      Task task;
      PerReactor* on;
      std::atomic<bool> ran{false};
    };
    std::atomic<int> lost{0}, refused{0};
    std::vector<std::thread> posters;
    for (int p = 0; p < kReactors * c.posters_each; ++p) {
      posters.emplace_back([&, p] {
        PerReactor& on = reactors[p % kReactors];
        std::minstd_rand random(p + 1);
        for (int r = 0; r < kRounds; ++r) {
          auto* counted = new Counted{{}, &on};
          counted->task.run = [](Task* t) {
            auto* counted = reinterpret_cast<Counted*>(t);
            if (counted->on->inside.fetch_add(1) != 0) counted->on->overlapped = true;
            counted->on->inside.fetch_sub(1);
            counted->ran = true;
          };
          const auto post_at =
              std::chrono::steady_clock::now() + std::chrono::nanoseconds(random() % 4000);
          while (std::chrono::steady_clock::now() < post_at) {
          }
          const int kind = c.kinds == Kinds::Mixed ? (p + r) % 3 : 2;
          if (kind == 0) {
            on.reactor->post(&counted->task);
          } else if (kind == 1) {
            on.reactor->post_lazy(&counted->task);
          } else {
            refused += !on.reactor->post_with_thread(&counted->task);
          }
          const auto deadline = std::chrono::steady_clock::now() + 30s;
          while (!counted->ran && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
          }
          if (!counted->ran) {
            ++lost;  // left in the reactor's stack, so never freed
            return;
          }
          delete counted;
        }
      });
    }
    for (auto& t : posters) t.join();
    EXPECT_EQ(lost.load(), 0);
    EXPECT_EQ(refused.load(), 0);
    std::uint64_t started = 0;
    for (auto& r : reactors) {
      EXPECT_FALSE(r.overlapped.load());
      started += r.reactor->threads_started();
    }
    EXPECT_GT(started, std::uint64_t{kReactors}) << "no thread ever ended: nothing raced";
  }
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
    qb::testing::wait_seen(ran);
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
  qb::testing::wait_seen(entered);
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
