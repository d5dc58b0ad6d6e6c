// SPDX-License-Identifier: GPL-2.0-or-later
// Stage 4, the closing picture, and stage 5, the credits page.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/screen.h"
#include "intro/closing_stages.h"
#include "intro/title_slots.h"
#include "platform/pc/pc.h"
#include "support/test_machine.h"

namespace {

using ClosingPicture = TitleSlots;

TEST_F(ClosingPicture, FadesPictureSevenInThenHoldsTwoSeconds) {
  startGraphics();
  EXPECT_EQ(runClosingPicture(), 0);
  const auto& w = headlessWaits();
  // The fade starts from black and needs one step per level up to the largest component, plus a
  // last one that starts at the target: a top of 40 takes 41 steps.
  const size_t steps = static_cast<size_t>(titleTop(7) + 1);
  ASSERT_EQ(w.size(), steps + 1);
  for (size_t i = 0; i < steps; ++i)
    EXPECT_EQ(w[i].amount, 40);
  // The hold is recorded as a sleep, counted in seconds, while the fade's waits are in
  // milliseconds.
  EXPECT_TRUE(w.back().sleep);
  EXPECT_EQ(w.back().amount, 2);
  EXPECT_EQ(0, std::memcmp(machineVideoMemory(), titlePictures[7]->pixels, 64000));
  EXPECT_EQ(0, std::memcmp(machineDac(), titlePalettes[7]->components, PALETTE_BYTES));
  EXPECT_EQ(biosVideoMode(), VIDEO_MODE_GRAPHICS);
}

TEST_F(ClosingPicture, EscapeAlreadyDownLeavesTheDacAlone) {
  startGraphics();
  const std::vector<uint8_t> dac(machineDac(), machineDac() + PALETTE_BYTES);
  machineSetKeyboardLatch(SCAN_ESCAPE);
  EXPECT_EQ(runClosingPicture(), 1);
  EXPECT_TRUE(headlessWaits().empty());
  // The fade polls before its first DAC write, so a key already down stops it with nothing
  // written.
  for (const PortAccess& a : headlessPortLog())
    EXPECT_FALSE(a.write);
  EXPECT_EQ(std::vector<uint8_t>(machineDac(), machineDac() + PALETTE_BYTES), dac);
  // The picture is copied to video memory before the fade, so it is there even when the fade stops
  // at once.
  EXPECT_EQ(0, std::memcmp(machineVideoMemory(), titlePictures[7]->pixels, 64000));
}

TEST_F(ClosingPicture, EscapeInsideTheFadeSkipsTheHold) {
  // The key goes down at 100 ms, between the third step at 80 ms and the fourth at 120 ms.
  startGraphics({keyAt(SCAN_ESCAPE, 0.1, 60.0)});
  EXPECT_EQ(runClosingPicture(), 1);
  ASSERT_EQ(headlessWaits().size(), 3u); // steps at 0, 40 and 80 ms; the fourth polls
  for (const WaitRecord& w : headlessWaits())
    EXPECT_FALSE(w.sleep);
}

TEST(Credits, WritesFourLightGreenLinesAndLeavesTheCursorAtRow12Column20) {
  startTestMachine();
  // Starting in graphics mode shows that the credits themselves switch to text.
  biosSetVideoMode(VIDEO_MODE_GRAPHICS);
  machineSetKeyboardLatch(SCAN_ESCAPE); // no effect: nothing polls
  EXPECT_EQ(runCredits(), 0);
  EXPECT_EQ(biosVideoMode(), VIDEO_MODE_TEXT);
  const std::string blank(80, ' ');
  // Rows and columns of the page counted from 1; the text memory from 0.
  const std::vector<std::pair<int, std::string>> lines = {
      {6, "Coder:"}, {7, "Tarnwick"}, {9, "GFX:"}, {10, "bRiMo"}};
  // All 25 rows are compared in full, so stray text anywhere on the page fails, not only a wrong
  // line.
  for (int row = 1; row <= 25; ++row) {
    std::string expected = blank;
    for (const auto& [r, text] : lines) {
      if (r == row)
        expected.replace(19, text.size(), text);
    }
    EXPECT_EQ(textRow(row - 1), expected) << "row " << row;
  }
  for (const auto& [r, text] : lines) {
    for (size_t c = 0; c < text.size(); ++c)
      EXPECT_EQ(textCellAttribute(r - 1, 19 + static_cast<int>(c)), 0x0A) << r << "," << c;
  }
  // Counted from 0, so 11 and 19 are row 12 and column 20.
  EXPECT_EQ(textCursorRow(), 11);
  EXPECT_EQ(textCursorColumn(), 19);
  EXPECT_TRUE(headlessWaits().empty());
}

} // namespace
