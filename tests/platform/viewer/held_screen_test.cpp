// SPDX-License-Identifier: GPL-2.0-or-later
// The held last screen: the reasons the program gave the host's standard
// error written below its own lines, once.
#include <gtest/gtest.h>

#include <string>

#include "platform/pc/machine.h"
#include "platform/pc/pc.h"
#include "platform/viewer/held_screen.h"
#include "support/test_machine.h"

namespace {

TEST(HeldScreen, ShowsTheReasonsAtTheCursorOnceAndOnlyThem) {
  startTestMachine();
  biosSetVideoMode(VIDEO_MODE_TEXT);
  consoleWrite("Failed\n");
  hostWriteError("demo.s3m: cut short\n");
  EXPECT_EQ(textRow(0).substr(0, 6), "Failed");
  EXPECT_EQ(textRow(1).find_first_not_of(' '), std::string::npos) << "not on the screen yet";
  showReasonsOnHeldScreen();
  EXPECT_EQ(textRow(0).substr(0, 6), "Failed");
  EXPECT_EQ(textRow(1).substr(0, 19), "demo.s3m: cut short");
  EXPECT_EQ(machineHostNotes(), "");
  // A second hold writes nothing more.
  showReasonsOnHeldScreen();
  EXPECT_EQ(textRow(2).find_first_not_of(' '), std::string::npos) << textRow(2);
}

TEST(HeldScreen, WithoutReasonsTheScreenStaysAsTheProgramLeftIt) {
  startTestMachine();
  biosSetVideoMode(VIDEO_MODE_TEXT);
  consoleWrite("Bye");
  const uint64_t changes = machineChangeCount();
  showReasonsOnHeldScreen();
  EXPECT_EQ(machineChangeCount(), changes);
  EXPECT_EQ(textCursorRow(), 0);
  EXPECT_EQ(textCursorColumn(), 3);
}

} // namespace
