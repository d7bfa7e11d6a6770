// When a call polls its interrupter: never early (a poll re-attaches to the
// interpreter), and always once due, however the call spends its time; a
// raise ends waits at once and lasts for its scope; a call begun before a
// fork is stopped in the child from its first step.
#include "platform/runtime/interrupt.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string_view>
#include <thread>

#include "platform/child_process.hpp"

namespace {

using namespace qb::rt;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Raises at its `raise_at`-th poll (never when 0).
class CountingInterrupter final : public Interrupter {
 public:
  explicit CountingInterrupter(int raise_at = 0) : raise_at_(raise_at) {}
  bool poll() override { return ++polls == raise_at_; }
  int polls = 0;

 private:
  int raise_at_;
};

TEST(Interrupt, ARunOfInstantStepsPollsOncePerPeriod) {
  const auto start = Clock::now();
  CountingInterrupter counting;
  InterruptScope scope(&counting);
  // Steps that each end at once, as instant replies do, for 3.5 periods.
  while (Clock::now() - start < 3 * kInterruptPollPeriod + kInterruptPollPeriod / 2) {
    ASSERT_FALSE(poll_if_due());
  }
  const auto elapsed = Clock::now() - start;
  // A poll is due a period after the scope began and after each poll ended:
  // never more than one a period, and at least the ones whose time passed.
  EXPECT_GE(counting.polls, 1);
  EXPECT_LE(counting.polls, elapsed / kInterruptPollPeriod);
}

TEST(Interrupt, ARaiseEndsSleepsAndLastsForItsScope) {
  CountingInterrupter outer_counting;
  InterruptScope outer(&outer_counting);
  {
    const auto start = Clock::now();
    CountingInterrupter raising(2);
    InterruptScope scope(&raising);
    EXPECT_FALSE(interruptible_sleep(30s));
    EXPECT_EQ(raising.polls, 2);
    EXPECT_GE(Clock::now() - start, 2 * kInterruptPollPeriod);
    EXPECT_LT(Clock::now() - start, 10s);
    // Raised: every later check answers at once, without polling again.
    EXPECT_TRUE(interrupt_raised());
    EXPECT_TRUE(poll_if_due());
    EXPECT_EQ(poll_due(), Clock::time_point::min());
    EXPECT_FALSE(interruptible_sleep(30s));
    EXPECT_EQ(raising.polls, 2);
  }
  // The outer scope is back as it was: not raised, never polled by the
  // inner one's waits, its own poll still on its clock.
  EXPECT_FALSE(interrupt_raised());
  EXPECT_EQ(outer_counting.polls, 0);
  EXPECT_NE(poll_due(), Clock::time_point::max());
  {
    // Without an interrupter nothing is ever due and a sleep is a sleep.
    InterruptScope none(nullptr);
    EXPECT_EQ(poll_due(), Clock::time_point::max());
    EXPECT_FALSE(poll_if_due());
    EXPECT_TRUE(interruptible_sleep(1ms));
  }
}

// A handler may fork before the call's work has started (in the signal
// check before it): the scope the call then installs in the child is
// stopped before its first step, with or without an interrupter, and
// without polling. A call begun in the child is the child's own.
TEST(Interrupt, ACallBegunBeforeAForkIsStoppedInTheChildFromItsFirstStep) {
  const CallBegun call;
  EXPECT_EQ(qb::testing::in_child([] {
              CountingInterrupter counting;
              int wrong = 0;
              for (Interrupter* interrupter : {static_cast<Interrupter*>(&counting),
                                               static_cast<Interrupter*>(nullptr)}) {
                InterruptScope scope(interrupter);
                wrong += !(poll_if_due() && interrupt_forked() && interrupt_raised() &&
                           poll_due() == Clock::time_point::min() &&
                           std::string_view(stopped_text()) == kForkedText);
                {
                  const CallBegun own;
                  InterruptScope inner(interrupter);
                  wrong += poll_if_due() || interrupt_forked();
                }
                wrong += !interrupt_forked();  // the outer call is still the parent's
              }
              return wrong + counting.polls;
            }),
            "exit 0");
  InterruptScope scope(nullptr);  // the parent's call goes on
  EXPECT_FALSE(poll_if_due());
  EXPECT_FALSE(interrupt_forked());
}

}  // namespace
