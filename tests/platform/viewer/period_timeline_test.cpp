// Period pacing on the real clock: what a payment or a wait makes the live
// host sleep until.
#include <gtest/gtest.h>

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

TEST(PeriodTimeline, AWaitStartsFromTheLeadButIsNeverCutShort) {
  PeriodTimeline ahead(0);
  EXPECT_EQ(ahead.pay(0, MS / 2), 0u);
  EXPECT_EQ(ahead.wait(0, 5 * MS), 5 * MS + MS / 2);

  PeriodTimeline behind(0);
  EXPECT_EQ(behind.pay(10 * MS, 1 * MS), 0u); // 9 ms behind
  EXPECT_EQ(behind.wait(10 * MS, 5 * MS), 15 * MS);
}

TEST(PeriodTimeline, TimeLostPastAWaitIsMadeGoodByTheNextDebts) {
  PeriodTimeline t(0);
  EXPECT_EQ(t.wait(0, 5 * MS), 5 * MS);
  // The wait came back 3 ms late; 2 ms of debt is not slept.
  EXPECT_EQ(t.pay(8 * MS, 2 * MS), 0u);
  EXPECT_EQ(t.pay(8 * MS, 2 * MS), 9 * MS);
}

TEST(PeriodTimeline, HostTimeIsTakenOffTheNextWaitButNeverBeforeThePeriodClock) {
  PeriodTimeline behind(0);
  behind.hostSpent(3 * MS);
  EXPECT_EQ(behind.wait(10 * MS, 5 * MS), 12 * MS);
  // Made good once only.
  EXPECT_EQ(behind.wait(20 * MS, 5 * MS), 25 * MS);

  PeriodTimeline ahead(0);
  EXPECT_EQ(ahead.pay(0, 9 * MS), 9 * MS);
  ahead.hostSpent(5 * MS);
  EXPECT_EQ(ahead.wait(10 * MS, 5 * MS), 14 * MS);

  PeriodTimeline stalled(0);
  stalled.hostSpent(1000 * MS);
  EXPECT_EQ(stalled.wait(1000 * MS, 5 * MS), 1000 * MS - PeriodTimeline::HOST_LIMIT_NS + 5 * MS);
}

} // namespace
