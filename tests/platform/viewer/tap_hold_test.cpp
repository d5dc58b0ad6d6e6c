// SPDX-License-Identifier: GPL-2.0-or-later
// A quick tap between two polls of port 0x60 is not lost: its release waits
// until the program has read the make code once, or until the hold runs out.
// What the rule lets go reaches the machine through the input log as the
// show's time moves on.
#include <gtest/gtest.h>

#include "platform/pc/pc.h"
#include "platform/viewer/tap_hold.h"
#include "support/test_machine.h"

namespace {

constexpr uint64_t MS = 1000000;

class TapHoldTest : public testing::Test {
protected:
  void SetUp() override { startTestMachine(); }
  // The show's time moves on a millisecond: what waits in the log arrives.
  void step() {
    log_.deliver(showNs_, showNs_ + MS);
    showNs_ += MS;
  }
  InputLog log_;
  TapHold hold_{log_};
  uint64_t showNs_ = 0;
};

TEST_F(TapHoldTest, AReleaseBeforeTheFirstReadWaitsForTheRead) {
  hold_.key(SCAN_ESCAPE, 0x1B, true, 0);
  hold_.key(SCAN_ESCAPE, 0x1B, false, 1 * MS);
  EXPECT_TRUE(hold_.holding());
  EXPECT_EQ(hold_.heldUntilNs(), 1 * MS + TapHold::HOLD_NS);
  step();
  hold_.portRead();                                   // the program polls...
  EXPECT_EQ(portIn(PORT_KEYBOARD_DATA), SCAN_ESCAPE); // ...and sees the press
  hold_.portRead();
  EXPECT_FALSE(hold_.holding());
  step();
  EXPECT_EQ(portIn(PORT_KEYBOARD_DATA), SCAN_ESCAPE | SCAN_RELEASE);
}

// A press still in the log has not been seen: reads before it arrives do not
// let its release go.
TEST_F(TapHoldTest, ReadsBeforeThePressArrivesDoNotCount) {
  hold_.key(SCAN_SPACE, ' ', true, 0);
  hold_.key(SCAN_SPACE, ' ', false, 1 * MS);
  for (int i = 0; i < 3; ++i)
    hold_.portRead();
  EXPECT_TRUE(hold_.holding());
  step();
  EXPECT_EQ(portIn(PORT_KEYBOARD_DATA), SCAN_SPACE);
  hold_.portRead();
  hold_.portRead();
  step();
  EXPECT_EQ(portIn(PORT_KEYBOARD_DATA), SCAN_SPACE | SCAN_RELEASE);
}

TEST_F(TapHoldTest, EventsAfterAHeldReleaseWaitBehindItInOrder) {
  hold_.key(SCAN_DOWN, 0, true, 0);
  hold_.key(SCAN_DOWN, 0, false, 1 * MS);
  hold_.key(SCAN_ENTER, 0x0D, true, 2 * MS);
  step();
  EXPECT_EQ(portIn(PORT_KEYBOARD_DATA), SCAN_DOWN);
  // Down's press is in the key buffer; Enter's waits behind the held release.
  EXPECT_EQ(keyScanCode(keyboardPoll()), SCAN_DOWN);
  EXPECT_EQ(keyboardPoll(), KEY_NONE);
  hold_.releaseIfDue(50 * MS);
  EXPECT_TRUE(hold_.holding());
  hold_.releaseIfDue(1 * MS + TapHold::HOLD_NS);
  EXPECT_FALSE(hold_.holding());
  step();
  EXPECT_EQ(portIn(PORT_KEYBOARD_DATA), SCAN_ENTER);
  EXPECT_EQ(keyScanCode(keyboardPoll()), SCAN_ENTER);
}

TEST_F(TapHoldTest, AReleaseAfterAReadGoesAtOnce) {
  hold_.key(SCAN_SPACE, ' ', true, 0);
  step();
  hold_.portRead();
  hold_.key(SCAN_SPACE, ' ', false, 1 * MS);
  EXPECT_FALSE(hold_.holding());
  EXPECT_EQ(hold_.heldUntilNs(), UINT64_MAX);
  step();
  EXPECT_EQ(portIn(PORT_KEYBOARD_DATA), SCAN_SPACE | SCAN_RELEASE);
}

} // namespace
