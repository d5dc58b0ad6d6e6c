// SPDX-License-Identifier: GPL-2.0-or-later
// Period pacing on the real clock: what a payment or a wait makes the live
// host sleep until.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/viewer/period_timeline.h"

namespace {

constexpr uint64_t MS = 1000000;

TEST(PeriodTimeline, SmallDebtsAddUpUntilWorthASleep) {
  PeriodTimeline t(0);
  EXPECT_EQ(t.pay(0, MS / 2), 0u);
  EXPECT_EQ(t.pay(0, MS / 4), 0u);
  // Together 1.25 ms ahead of a real clock that has not moved.
  EXPECT_EQ(t.pay(0, MS / 2), MS + MS / 4);
}

TEST(PeriodTimeline, ComputingTimeCountsTowardTheDebt) {
  PeriodTimeline t(0);
  // 5 ms of computing paid 3 ms: behind, no sleep.
  EXPECT_EQ(t.pay(5 * MS, 3 * MS), 0u);
  // 2 ms more: 5 ms owed at 5 ms, not ahead.
  EXPECT_EQ(t.pay(5 * MS, 2 * MS), 0u);
  EXPECT_EQ(t.pay(5 * MS, 3 * MS / 2), 6 * MS + MS / 2);
}

TEST(PeriodTimeline, AStallIsCaughtUpOnlyByTheAllowance) {
  PeriodTimeline t(0);
  const uint64_t now = 1000 * MS; // a second with nothing paid
  EXPECT_EQ(t.pay(now, 1 * MS), 0u);
  EXPECT_EQ(t.pay(now, PeriodTimeline::CATCH_UP_NS - 2 * MS), 0u);
  // Once the allowance is used up, debts are slept again.
  EXPECT_EQ(t.pay(now, 3 * MS), now + 2 * MS);
}

TEST(PeriodTimeline, AWaitEndsOnThePeriodClockMakingGoodWhatWasLost) {
  PeriodTimeline ahead(0);
  EXPECT_EQ(ahead.pay(0, MS / 2), 0u);
  EXPECT_EQ(ahead.wait(0, 5 * MS), 5 * MS + MS / 2);

  // 9 ms of the program's own computing beyond what it paid: the wait is
  // shorter by as much, and the machine is on its time again.
  PeriodTimeline behind(0);
  EXPECT_EQ(behind.pay(10 * MS, 1 * MS), 0u);
  EXPECT_EQ(behind.wait(10 * MS, 5 * MS), 6 * MS);
  EXPECT_EQ(behind.wait(6 * MS, 5 * MS), 11 * MS);

  // Beyond the allowance the loss is given up.
  PeriodTimeline stalled(0);
  EXPECT_EQ(stalled.wait(500 * MS, 5 * MS), 500 * MS - PeriodTimeline::CATCH_UP_NS + 5 * MS);
}

// A thousand waits each woken 0.3 ms late and each followed by 0.2 ms of
// computing: the machine's clock stays where the waits put it.
TEST(PeriodTimeline, SmallLossesDoNotAddUpOverALongShow) {
  PeriodTimeline t(0);
  uint64_t now = 0;
  for (int i = 0; i < 1000; ++i) {
    const uint64_t end = t.wait(now, 1 * MS);
    now = std::max(now, end) + 3 * MS / 10 + 2 * MS / 10;
  }
  EXPECT_EQ(t.at(), 1000 * MS);
}

TEST(PeriodTimeline, TimeLostPastAWaitIsMadeGoodByTheNextDebts) {
  PeriodTimeline t(0);
  EXPECT_EQ(t.wait(0, 5 * MS), 5 * MS);
  // The wait came back 3 ms late; 2 ms of debt is not slept.
  EXPECT_EQ(t.pay(8 * MS, 2 * MS), 0u);
  EXPECT_EQ(t.pay(8 * MS, 2 * MS), 9 * MS);
}

TEST(PeriodTimeline, HostTimeIsMadeGoodBesideTheAllowanceButNeverBeforeThePeriodClock) {
  PeriodTimeline behind(0);
  behind.hostSpent(3 * MS);
  EXPECT_EQ(behind.wait(30 * MS, 5 * MS), 12 * MS);
  // Made good once only.
  EXPECT_EQ(behind.wait(40 * MS, 5 * MS), 25 * MS);

  PeriodTimeline ahead(0);
  EXPECT_EQ(ahead.pay(0, 9 * MS), 9 * MS);
  ahead.hostSpent(5 * MS);
  EXPECT_EQ(ahead.wait(10 * MS, 5 * MS), 14 * MS);

  PeriodTimeline stalled(0);
  stalled.hostSpent(1000 * MS);
  EXPECT_EQ(stalled.wait(1000 * MS, 5 * MS),
            1000 * MS - PeriodTimeline::HOST_LIMIT_NS - PeriodTimeline::CATCH_UP_NS + 5 * MS);
}

} // namespace
