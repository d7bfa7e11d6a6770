#include "platform/runtime/once_cell.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <expected>
#include <functional>
#include <latch>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/child_process.hpp"
#include "platform/runtime/process_cell.hpp"

namespace {

using namespace std::chrono_literals;
using qb::testing::in_child;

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

// Reports re-entry as an error, as the Python layer's gate does, and notes
// whether the refused thread was still entered (where it may raise).
struct GateState {
  bool entered = true;
  bool refused_entered = false;
  std::atomic<bool> left{false};
};

struct ReportingGate {
  static constexpr int kRefused = 99;
  GateState* state;
  void leave() noexcept {
    state->entered = false;
    state->left.store(true);
  }
  void enter() noexcept { state->entered = true; }
  int reentered() noexcept {
    state->refused_entered = state->entered;
    return kRefused;
  }
};

// Fills `cell` with an initialiser that asks `cell` again; 0 when the inner
// request was refused at once, while entered, and the outer one filled the cell.
template <class Cell>
int reenter(Cell& cell, GateState& state) {
  auto outer = cell.get_or_try_init(
      [&]() -> Result {
        auto inner = cell.get_or_try_init([] { return Result("inner"); }, ReportingGate{&state});
        if (inner || inner.error() != ReportingGate::kRefused) return std::unexpected(1);
        return "outer";
      },
      ReportingGate{&state});
  return outer && **outer == "outer" && state.refused_entered ? 0 : 1;
}

TEST(OnceCell, TheThreadFillingACellIsRefusedAtOnceWhenItAsksAgain) {
  // Each case runs in a child, so that a cell waiting for itself shows as "hung".
  struct Case {
    const char* name;
    std::function<int()> body;
    std::string end;
  };
  const Case cases[] = {
      {"reporting gate",
       [] {
         qb::OnceCell<std::string> cell;
         GateState state;
         return reenter(cell, state);
       },
       "exit 0"},
      {"reporting gate, process cell",
       [] {
         qb::ProcessCell<std::string> cell;
         GateState state;
         return reenter(cell, state);
       },
       "exit 0"},
      // The filler took the cell after sleeping through another thread's
      // failed initialiser.
      {"reporting gate, cell taken after a wait",
       [] {
         qb::OnceCell<std::string> cell;
         GateState state;
         std::latch filling(1);
         std::jthread failing([&] {
           (void)cell.get_or_try_init([&]() -> Result {
             filling.count_down();
             while (!state.left.load()) std::this_thread::yield();
             std::this_thread::sleep_for(20ms);  // the other thread sleeps in the cell
             return std::unexpected(1);
           });
         });
         filling.wait();
         return reenter(cell, state);
       },
       "exit 0"},
      // Native initialisers run no foreign code: re-entry is a bug, and loud.
      {"no gate",
       [] {
         qb::OnceCell<std::string> cell;
         (void)cell.get_or_try_init([&] {
           (void)cell.get_or_try_init([] { return Result("inner"); });
           return Result("outer");
         });
         return 0;
       },
       "signal " + std::to_string(SIGABRT)},
  };
  for (const Case& c : cases) EXPECT_EQ(in_child(c.body), c.end) << c.name;
}

// A cell that one thread is filling (until released) while another sleeps in it.
struct BusyCell {
  std::optional<qb::OnceCell<std::string>> cell{std::in_place};
  std::atomic<bool> release{false};
  GateState waiter_gate;
  std::latch filling{1};
  std::jthread filler, waiter;

  BusyCell() {
    filler = std::jthread([this] {
      (void)cell->get_or_try_init([&]() -> Result {
        filling.count_down();
        while (!release.load()) std::this_thread::sleep_for(1ms);
        return "filled";
      });
    });
    filling.wait();
    waiter = std::jthread([this] {
      (void)cell->get_or_try_init([] { return Result("waited"); }, ReportingGate{&waiter_gate});
    });
    while (!waiter_gate.left.load()) std::this_thread::yield();
    std::this_thread::sleep_for(20ms);  // well into its sleep
  }
  ~BusyCell() { release.store(true); }
};

TEST(OnceCell, DestroyingACellNeverWaitsForTheThreadsInIt) {
  // A child forked while the parent's threads are in the cell: its copy
  // remembers a waiter that only the parent has.
  {
    BusyCell busy;
    EXPECT_EQ(in_child(
                  [&] {
                    busy.cell.reset();
                    return 0;
                  },
                  5s),
              "exit 0");
  }
  // A process-wide cell destroyed at exit while a thread still waits in it.
  EXPECT_EQ(in_child(
                [] {
                  auto* busy = new BusyCell;  // its threads never end
                  busy->cell.reset();
                  return 0;
                },
                5s),
            "exit 0");
}


// Forks while another thread holds `cell`'s initialiser open, and asks for
// the cell in the child (from the thread that forked, or from a thread the
// child starts, which may get the id of the parent's filling thread): how
// the child ended and, on "exit 0", that it filled the cell with its own
// value.
template <class Cell>
std::string ask_in_child_while_a_parent_thread_fills(Cell& cell, bool from_a_new_thread = false) {
  std::atomic<bool> release{false};
  std::latch filling(1);
  std::jthread filler([&] {
    (void)cell.get_or_try_init([&]() -> Result {
      filling.count_down();
      while (!release.load()) std::this_thread::sleep_for(1ms);
      return "parent";
    });
  });
  filling.wait();
  const std::string end = in_child(
      [&] {
        int code = 1;
        auto ask = [&] {
          GateState state;
          auto got = cell.get_or_try_init([] { return Result("child"); }, ReportingGate{&state});
          code = got && **got == "child" && cell.get() == *got ? 0 : 1;
        };
        if (from_a_new_thread) {
          std::thread(ask).join();
        } else {
          ask();
        }
        return code;
      },
      2s);
  release.store(true);
  return end;
}

TEST(OnceCell, AChildFillsACellItsParentWasFillingOnlyWhenTheCellSaysSo) {
  // Objects the child can build again: it does, rather than wait for a
  // thread that stayed in the parent.
  for (const bool from_a_new_thread : {false, true}) {
    qb::OnceCell<std::string, qb::AfterFork::Refill> refill;
    EXPECT_EQ(ask_in_child_while_a_parent_thread_fills(refill, from_a_new_thread), "exit 0")
        << (from_a_new_thread ? "from a thread started in the child" : "from the forking thread");
    EXPECT_EQ(*refill.get(), "parent");  // the parent's own filler is unaffected
  }

  // A set-up that must never run twice keeps its cell waiting.
  qb::OnceCell<std::string> wait;
  EXPECT_EQ(ask_in_child_while_a_parent_thread_fills(wait), "hung");
  EXPECT_EQ(*wait.get(), "parent");
}

TEST(OnceCell, AChildForkedByTheInitialiserItselfIsStillRefusedReentry) {
  // The fork came from inside the initialiser (code it ran): in the child
  // that same thread is still inside it, and asking again is re-entry, not
  // a parent's cell to fill anew. Another thread of the child waits for it,
  // without running an initialiser of its own beside it.
  qb::OnceCell<std::string, qb::AfterFork::Refill> cell;
  std::string child_end;
  auto outer = cell.get_or_try_init([&] {
    child_end = in_child(
        [&] {
          GateState state;
          auto inner = cell.get_or_try_init([] { return Result("inner"); }, ReportingGate{&state});
          if (inner || inner.error() != ReportingGate::kRefused) return 1;
          std::atomic<bool> ran{false};
          std::thread([&] {
            (void)cell.get_or_try_init([&] {
              ran.store(true);
              return Result("other");
            });
          }).detach();  // it waits until the child's _exit
          std::this_thread::sleep_for(100ms);
          return ran.load() ? 2 : 0;
        },
        2s);
    return Result("outer");
  });
  EXPECT_EQ(child_end, "exit 0");
  ASSERT_TRUE(outer);
  EXPECT_EQ(**outer, "outer");
}

}  // namespace
