// SPDX-License-Identifier: GPL-2.0-or-later
// Port 0x60 holds the last key event; the BIOS buffer holds presses.
#include <gtest/gtest.h>

#include "platform/pc/pc.h"
#include "support/test_machine.h"

namespace {

TEST(KeyboardLatch, EscapeReadsOneUntilItsReleaseReads0x81) {
  HeadlessOptions options;
  options.pace = Pace::Native;
  // The press comes at 10 ms and lasts 20 ms, so the release is at 30 ms. The reads below fall at
  // 0, 15 and 35 ms.
  options.keys = {keyAt(SCAN_ESCAPE, 0.010, 0.020)};
  startTestMachine(options);
  EXPECT_EQ(portIn(PORT_KEYBOARD_DATA), 0);
  clockDelayMs(15);
  EXPECT_EQ(portIn(PORT_KEYBOARD_DATA), SCAN_ESCAPE);
  EXPECT_EQ(portIn(PORT_KEYBOARD_DATA), SCAN_ESCAPE); // reading removes nothing
  clockDelayMs(20);
  EXPECT_EQ(portIn(PORT_KEYBOARD_DATA), SCAN_ESCAPE | SCAN_RELEASE);
}

TEST(KeyboardLatch, AnotherKeyEventReplacesEscape) {
  HeadlessOptions options;
  options.pace = Pace::Native;
  // Escape is held for 10 s, so it is still down when Space is pressed at 0.5 s. The read at 550
  // ms gives Space because the port keeps the latest event, not the keys held.
  options.keys = {keyAt(SCAN_ESCAPE, 0.0, 10.0), keyAt(SCAN_SPACE, 0.5, 0.1)};
  startTestMachine(options);
  clockDelayMs(100);
  EXPECT_EQ(portIn(PORT_KEYBOARD_DATA), SCAN_ESCAPE);
  clockDelayMs(450);
  EXPECT_EQ(portIn(PORT_KEYBOARD_DATA), SCAN_SPACE);
}

TEST(KeyBuffer, WaitSleepsUntilTheNextPressAndEndsWhenNoneWillCome) {
  HeadlessOptions options;
  options.pace = Pace::Native;
  options.keys = {keyAt(SCAN_DOWN, 1.5), keyAt(SCAN_ENTER, 2.0)};
  startTestMachine(options);
  EXPECT_EQ(keyboardPoll(), KEY_NONE);
  int key = keyboardWait();
  EXPECT_EQ(keyScanCode(key), SCAN_DOWN);
  // The wait moves the clock exactly to the press at 1.5 s.
  EXPECT_EQ(clockNowUs(), 1500000u);
  key = keyboardWait();
  EXPECT_EQ(keyScanCode(key), SCAN_ENTER);
  // The low byte of a key is its character, here a carriage return.
  EXPECT_EQ(key & 0xFF, 0x0D);
  // Both scripted presses are used up, so the wait returns instead of blocking.
  EXPECT_EQ(keyboardWait(), KEY_CLOSED);
}

} // namespace
