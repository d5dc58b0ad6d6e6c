// SPDX-License-Identifier: GPL-2.0-or-later
// Stage 2: the scroll and its background repair, the tint, the ripple with
// the music, the explosion and the big sprite; and the stop rule at its
// Escape points.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/screen.h"
#include "geometry/trig_tables.h"
#include "intro/intro_stages.h"
#include "intro/title_slots.h"
#include "platform/pc/pc.h"
#include "support/test_machine.h"

namespace {

constexpr double SCROLL_START_S = 0.5;
constexpr double RIPPLE_START_S = 0.5 + 75 * 0.005 + 1.0;

// What the scrolling sprite (22x22 at column 43, five times) shows at (X, Y).
uint8_t scrollSprite(int X, int Y) {
  return sheetValue(43 + X / 5, Y / 5);
}
uint8_t bigSprite(int X, int Y) {
  return sheetValue(X / 9, Y / 9);
}

class SpriteSequence : public TitleSlots {
protected:
  // Stage 1 left picture 5 on the screen with palette 5 on the DAC.
  void startStage(std::vector<ScriptedKey> keys = {}) {
    startGraphics(std::move(keys));
    showPicture(titlePictures[5]->pixels);
    uploadPalette(*titlePalettes[5]);
    headlessClearPortLog();
    paletteBefore = *titlePalettes[5];
    buildTrigTables(1); // as start-up builds them for the ripple
  }

  std::vector<std::string> waits() const {
    std::vector<std::string> seen;
    for (const WaitRecord& w : headlessWaits())
      seen.push_back((w.sleep ? "s" : "") + std::to_string(w.amount));
    return seen;
  }

  static std::vector<std::string> expectedWaits(int scrollFrames, int rippleFrames, bool end) {
    std::vector<std::string> w{"500"};
    w.insert(w.end(), static_cast<size_t>(scrollFrames), "5");
    if (end) {
      w.push_back("1000");
      w.insert(w.end(), static_cast<size_t>(rippleFrames), "1");
      w.push_back("s1");
    }
    return w;
  }

  size_t polls() const {
    size_t n = 0;
    for (const PortAccess& a : headlessPortLog())
      n += !a.write && a.port == PORT_KEYBOARD_DATA;
    return n;
  }

  uint8_t screenAt(int x, int y) const { return machineVideoMemory()[y * 320 + x]; }

  Palette paletteBefore{};
};

TEST_F(SpriteSequence, ARunWithoutEscapeWaitsTintsRipplesExplodesAndShowsTheBigSprite) {
  startStage();
  EXPECT_EQ(runSpriteSequence(), 0);
  EXPECT_EQ(waits(), expectedWaits(75, 130, true));
  // Polls: one per scroll frame and one per ripple block; none elsewhere.
  EXPECT_EQ(polls(), 75u + 130u * 4000u);

  // The tint changed the stored palette 5 and went to the DAC whole.
  for (int e = 0; e < 256; ++e) {
    const uint8_t* was = &paletteBefore.components[e * 3];
    const uint8_t* now = &titlePalettes[5]->components[e * 3];
    if (e < 100) {
      EXPECT_EQ(std::memcmp(was, now, 3), 0) << e;
    } else {
      EXPECT_EQ(now[0], was[0] <= 11 ? 0 : was[0] - 10) << e;
      EXPECT_EQ(now[1], was[1] >= 53 ? 63 : was[1] + 10) << e;
      EXPECT_EQ(now[2], was[2] <= 11 ? 0 : was[2] - 10) << e;
    }
  }
  EXPECT_EQ(0, std::memcmp(machineDac(), titlePalettes[5]->components, PALETTE_BYTES));

  // The big sprite at (30, 10), its zeros transparent.
  for (int Y = 0; Y < 180; ++Y) {
    for (int X = 0; X < 180; ++X) {
      if (bigSprite(X, Y) != 0) {
        ASSERT_EQ(screenAt(30 + X, 10 + Y), bigSprite(X, Y)) << X << "," << Y;
      }
    }
  }
  // The explosion emptied the screen around the sprite: picture 5 had no 0.
  int lit = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      lit += (x < 30 || x >= 210 || y < 10 || y >= 190) && screenAt(x, y) != 0;
  EXPECT_LT(lit, 64000 - 180 * 180) << "the screen around the sprite was not scattered";
  EXPECT_LT(lit, 2000);
}

// Escape during the wait after scroll frame k: frame k + 1 is drawn, then its
// poll stops the stage before anything is tinted.
TEST_F(SpriteSequence, EscapeDuringTheScrollStopsAfterTheNextFrame) {
  for (int k : {0, 30, 73}) {
    SCOPED_TRACE("after frame " + std::to_string(k));
    TearDown();
    SetUp();
    startStage({keyAt(SCAN_ESCAPE, SCROLL_START_S + 0.005 * k + 0.002, 60.0)});
    EXPECT_EQ(runSpriteSequence(), 1);
    EXPECT_EQ(waits(), expectedWaits(k + 1, 0, false));
    EXPECT_EQ(0,
              std::memcmp(titlePalettes[5]->components, paletteBefore.components, PALETTE_BYTES));
    const int x = 4 * (k + 1);
    // Rows 49..158 of columns x - 4 .. x + 105: picture 5 under the sprite.
    for (int y = 49; y < 159; ++y) {
      for (int c = x - 4; c < x + 106 && c < 320; ++c) {
        if (c < 0)
          continue;
        const bool onSprite = c >= x && y >= 50 && scrollSprite(c - x, y - 50) != 0;
        const uint8_t expected =
            onSprite ? scrollSprite(c - x, y - 50) : titlePictures[5]->pixels[y * 320 + c];
        ASSERT_EQ(screenAt(c, y), expected) << c << "," << y;
      }
    }
    // The sprite's bottom row is never repaired: row 159 keeps a trail of
    // every earlier frame's bottom row, the latest on top.
    for (int c = 0; c < 320; ++c) {
      uint8_t expected = titlePictures[5]->pixels[159 * 320 + c];
      for (int j = 0; j <= k + 1; ++j) {
        const int left = 4 * j;
        if (c >= left && c < left + 110 && scrollSprite(c - left, 109) != 0)
          expected = scrollSprite(c - left, 109);
      }
      ASSERT_EQ(screenAt(c, 159), expected) << c;
    }
  }
}

TEST_F(SpriteSequence, TheLastScrollFrameShowsOnly24ColumnsAt296) {
  startStage({keyAt(SCAN_ESCAPE, SCROLL_START_S + 0.005 * 73 + 0.002, 60.0)});
  EXPECT_EQ(runSpriteSequence(), 1);
  EXPECT_EQ(waits().size(), 1u + 74u);
  for (int y = 50; y < 159; ++y) {
    for (int X = 0; X < 24; ++X) {
      if (scrollSprite(X, y - 50) != 0) {
        ASSERT_EQ(screenAt(296 + X, y), scrollSprite(X, y - 50)) << X << "," << y;
      }
    }
    // Nothing wrapped onto the left of the next row (row 159 has the trail).
    for (int c = 0; c < 10 && y + 1 < 159; ++c)
      ASSERT_EQ(screenAt(c, y + 1), titlePictures[5]->pixels[(y + 1) * 320 + c]) << c << "," << y;
  }
}

TEST_F(SpriteSequence, EscapeDuringTheRippleOnlyCutsItShort) {
  // Ripple frame m ends with its 1 ms wait at RIPPLE_START + m ms; Escape in
  // the eleventh wait is seen by the twelfth frame's first poll.
  startStage({keyAt(SCAN_ESCAPE, RIPPLE_START_S + 0.0105, 60.0)});
  EXPECT_EQ(runSpriteSequence(), 0);
  EXPECT_EQ(waits(), expectedWaits(75, 11, true));
  EXPECT_EQ(polls(), 75u + 11u * 4000u + 1u);
  for (int Y = 0; Y < 180; Y += 3) {
    for (int X = 0; X < 180; X += 3) {
      if (bigSprite(X, Y) != 0) {
        ASSERT_EQ(screenAt(30 + X, 10 + Y), bigSprite(X, Y)) << X << "," << Y;
      }
    }
  }
}

TEST_F(SpriteSequence, EscapeDuringTheTintHoldEndsTheRippleAtItsFirstBlock) {
  // Nothing polls during the 1000 ms wait; the ripple's first poll sees it.
  startStage({keyAt(SCAN_ESCAPE, RIPPLE_START_S - 0.4, 60.0)});
  EXPECT_EQ(runSpriteSequence(), 0);
  EXPECT_EQ(waits(), expectedWaits(75, 0, true));
  EXPECT_EQ(polls(), 75u + 1u);
}

TEST_F(SpriteSequence, EscapeDuringTheFinalSecondChangesNothing) {
  startStage({keyAt(SCAN_ESCAPE, RIPPLE_START_S + 0.2, 60.0)});
  EXPECT_EQ(runSpriteSequence(), 0);
  EXPECT_EQ(waits(), expectedWaits(75, 130, true));
}

} // namespace
