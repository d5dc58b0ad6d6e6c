// SPDX-License-Identifier: GPL-2.0-or-later
// A quick tap between two polls of port 0x60 is not lost: its release waits
// until the program has read the make code once, or until the hold runs out.
#include <gtest/gtest.h>

#include "platform/pc/pc.h"
#include "platform/viewer/tap_hold.h"
#include "support/test_machine.h"

namespace {

constexpr uint64_t MS = 1000000;

TEST(TapHold, AReleaseBeforeTheFirstReadWaitsForTheRead) {
  startTestMachine();
  TapHold hold;
  hold.key(SCAN_ESCAPE, 0x1B, true, 0);
  hold.key(SCAN_ESCAPE, 0x1B, false, 1 * MS);
  EXPECT_TRUE(hold.holding());
  EXPECT_EQ(hold.heldUntilNs(), 1 * MS + TapHold::HOLD_NS);
  hold.portRead();                                    // the program polls...
  EXPECT_EQ(portIn(PORT_KEYBOARD_DATA), SCAN_ESCAPE); // ...and sees the press
  hold.portRead();
  EXPECT_FALSE(hold.holding());
  EXPECT_EQ(portIn(PORT_KEYBOARD_DATA), SCAN_ESCAPE | SCAN_RELEASE);
}

TEST(TapHold, EventsAfterAHeldReleaseWaitBehindItInOrder) {
  startTestMachine();
  TapHold hold;
  hold.key(SCAN_DOWN, 0, true, 0);
  hold.key(SCAN_DOWN, 0, false, 1 * MS);
  hold.key(SCAN_ENTER, 0x0D, true, 2 * MS);
  EXPECT_EQ(portIn(PORT_KEYBOARD_DATA), SCAN_DOWN);
  // Down's press is in the key buffer; Enter's waits behind the held release.
  EXPECT_EQ(keyScanCode(keyboardPoll()), SCAN_DOWN);
  EXPECT_EQ(keyboardPoll(), KEY_NONE);
  hold.releaseIfDue(50 * MS);
  EXPECT_TRUE(hold.holding());
  hold.releaseIfDue(1 * MS + TapHold::HOLD_NS);
  EXPECT_FALSE(hold.holding());
  EXPECT_EQ(portIn(PORT_KEYBOARD_DATA), SCAN_ENTER);
  EXPECT_EQ(keyScanCode(keyboardPoll()), SCAN_ENTER);
}

TEST(TapHold, AReleaseAfterAReadGoesAtOnce) {
  startTestMachine();
  TapHold hold;
  hold.key(SCAN_SPACE, ' ', true, 0);
  hold.portRead();
  hold.key(SCAN_SPACE, ' ', false, 1 * MS);
  EXPECT_FALSE(hold.holding());
  EXPECT_EQ(hold.heldUntilNs(), UINT64_MAX);
  EXPECT_EQ(portIn(PORT_KEYBOARD_DATA), SCAN_SPACE | SCAN_RELEASE);
}

} // namespace
