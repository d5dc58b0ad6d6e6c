// SPDX-License-Identifier: GPL-2.0-or-later
// The headless clock: waits and pacing debt advance virtual time.
#include <gtest/gtest.h>

#include "platform/pc/pace.h"
#include "platform/pc/pc.h"
#include "support/test_machine.h"

namespace {

// Moves the virtual clock with waits, video writes and port reads, then compares clockNowUs with
// the expected sum. A wait counts at once, while pacing cost gathers until a port read or a wait
// settles it.
TEST(HeadlessClock, WaitsAdvanceVirtualTimeAndAreRecorded) {
  startTestMachine();
  clockDelayMs(40);
  clockSleepSeconds(2);
  EXPECT_EQ(clockNowUs(), 2040000u);
  ASSERT_EQ(headlessWaits().size(), 2u);
  EXPECT_FALSE(headlessWaits()[0].sleep);
  EXPECT_EQ(headlessWaits()[0].amount, 40);
  EXPECT_TRUE(headlessWaits()[1].sleep);
  EXPECT_EQ(headlessWaits()[1].atUs, 40000u);
}

TEST(HeadlessClock, PeriodPaceChargesAccessesAndPaysAtThePoll) {
  startTestMachine(Pace::Period);
  for (int i = 0; i < 1000; ++i)
    vgaWriteByte(static_cast<uint32_t>(i), 1);
  EXPECT_EQ(clockNowUs(), 0u); // owed, not yet paid
  portIn(PORT_KEYBOARD_DATA);
  // The port read pays for itself too. Costs are summed in nanoseconds and divided once.
  EXPECT_EQ(clockNowUs(), (1000 * PACE_VIDEO_BYTE_NS + PACE_PORT_NS) / 1000);
  vgaCopyIn(0, machineVideoMemory(), 64000);
  // A zero delay adds no time of its own but still settles the copy's debt.
  clockDelayMs(0);
  EXPECT_GE(clockNowUs(), 64000 * PACE_VIDEO_BLOCK_BYTE_NS / 1000);
}

TEST(HeadlessClock, NativePaceChargesNothing) {
  startTestMachine(Pace::Native);
  for (int i = 0; i < 1000; ++i)
    vgaWriteByte(static_cast<uint32_t>(i), 1);
  portIn(PORT_KEYBOARD_DATA);
  EXPECT_EQ(clockNowUs(), 0u);
}

} // namespace
