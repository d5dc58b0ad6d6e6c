// SPDX-License-Identifier: GPL-2.0-or-later
// The DOS console on the emulated screen: teletype and the run-time's text
// output.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/pc/pc.h"
#include "support/test_machine.h"

namespace {

TEST(Teletype, LineBreakReturnsToColumnZeroOfTheNextRow) {
  startTestMachine();
  // The line feed alone does both moves; no carriage return is sent.
  consoleWrite("ab\ncd");
  EXPECT_EQ(textRow(0).substr(0, 3), "ab ");
  EXPECT_EQ(textRow(1).substr(0, 3), "cd ");
  EXPECT_EQ(textCursorRow(), 1);
  EXPECT_EQ(textCursorColumn(), 2);
  EXPECT_EQ(textCellAttribute(0, 0), TEXT_ATTRIBUTE_DEFAULT);
}

TEST(Teletype, ScrollsAtTheBottomRowAndWrapsLongLines) {
  startTestMachine();
  // The first 24 line breaks take the cursor from row 0 to row 24. The two after L24 and L25 each
  // scroll by one row, which pushes out L00 and L01.
  for (int i = 0; i < 26; ++i) {
    char line[8];
    std::snprintf(line, sizeof line, "L%02d\n", i);
    consoleWrite(line);
  }
  // 26 lines and a final line break: rows 0..23 hold L02..L25, row 24 is empty.
  EXPECT_EQ(textRow(0).substr(0, 3), "L02");
  EXPECT_EQ(textRow(23).substr(0, 3), "L25");
  EXPECT_EQ(textRow(24), std::string(80, ' '));
  EXPECT_EQ(textCursorRow(), 24);
  // 80 characters fill row 24; the 81st wraps, which scrolls the full row up to 23 and leaves a
  // single x below.
  consoleWrite(std::string(81, 'x').c_str());
  EXPECT_EQ(textRow(23), std::string(80, 'x'));
  EXPECT_EQ(textRow(24).substr(0, 2), "x ");
}

TEST(Teletype, DrawsEightByEightCharactersInGraphicsMode) {
  startTestMachine();
  biosSetVideoMode(VIDEO_MODE_GRAPHICS);
  textSetCursor(2, 1);
  consoleWrite("\xDB"); // the full block
  const uint8_t* screen = machineVideoMemory();
  // Row 2 and column 1 in cells of 8 by 8 cover y 16 to 23 and x 8 to 15, at one byte a pixel and
  // 320 bytes a row.
  for (int y = 16; y < 24; ++y) {
    for (int x = 8; x < 16; ++x)
      EXPECT_EQ(screen[y * 320 + x], 7) << x << "," << y;
  }
  // The first pixel to the right of the cell stays untouched.
  EXPECT_EQ(screen[16 * 320 + 16], 0);
  EXPECT_EQ(textCursorColumn(), 2);
}

TEST(TextOutput, WritesInTheColourAtAPositionCountedFromOne) {
  startTestMachine();
  textColour(10);
  // Row 6, column 20 counted from one is row 5, column 19 in the cell functions, which count from
  // zero.
  textPosition(6, 20);
  textOutput("Coder:\n");
  EXPECT_EQ(textRow(5).substr(19, 6), "Coder:");
  EXPECT_EQ(textCellAttribute(5, 19), 0x0A);
  EXPECT_EQ(textCursorRow(), 6);
  EXPECT_EQ(textCursorColumn(), 0);
  textPosition(12, 20);
  EXPECT_EQ(textCursorRow(), 11);
  EXPECT_EQ(textCursorColumn(), 19);
}

} // namespace
