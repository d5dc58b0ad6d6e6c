// SPDX-License-Identifier: GPL-2.0-or-later
// The block copy's margin, single ripple frames on hand-checked blocks, and
// explosion passes on single pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "display/screen.h"
#include "display/title_pictures.h"
#include "geometry/trig_tables.h"
#include "intro/effects.h"
#include "platform/pc/pc.h"
#include "support/test_machine.h"

namespace {

constexpr uint8_t BACKGROUND = 0xFE; // never in the test picture

uint8_t pictureValue(int x, int y) {
  return static_cast<uint8_t>((x * 3 + y * 7) % 251);
}

uint8_t screenAt(int x, int y) {
  return machineVideoMemory()[y * 320 + x];
}

// Title picture 5 holds a pattern, the screen a colour the pattern lacks.
class EffectScreen : public ::testing::Test {
protected:
  void SetUp() override { start(Pace::Native, {}); }

  void start(Pace pace, std::vector<ScriptedKey> keys) {
    HeadlessOptions options;
    options.pace = pace;
    options.keys = std::move(keys);
    options.recordPorts = true;
    options.inheritEnvironment = false;
    startTestMachine(options);
    biosSetVideoMode(VIDEO_MODE_GRAPHICS);
    std::vector<uint8_t> fill(64000, BACKGROUND);
    showPicture(fill.data());
    escapePressed(); // a poll settles the time the copy took
    headlessClearPortLog();
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        picture->pixels[y * 320 + x] = pictureValue(x, y);
    titlePictures[5] = picture.get();
    buildTrigTables(1);
  }

  void TearDown() override {
    titlePictures[5] = nullptr;
    buildTrigTables(1);
  }

  // Every angle gives the same sine, so every block gets the same strength.
  static void constantSine(double s) {
    for (double& e : trigTables.entries)
      e = s;
  }

  // Runs the ripple for its first frame only: Escape arrives during the
  // frame's 1 ms wait and the next frame's first block (which never passes
  // the margin) is followed by the poll that stops it.
  void rippleFirstFrame() { start(Pace::Native, {keyAt(SCAN_ESCAPE, 0.0005, 10.0)}); }

  // The 4x4 block of the picture with top left (sx, sy) lies on the screen
  // with top left (x, y).
  static void expectBlockAt(int x, int y, int sx, int sy) {
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        ASSERT_EQ(screenAt(x + c, y + r), pictureValue(sx + c, sy + r))
            << "screen " << x + c << "," << y + r;
  }

  std::unique_ptr<Picture> picture = std::make_unique<Picture>();
};

TEST_F(EffectScreen, CopyBlockCentredDrawsOnlyStrictlyInsideTheMargin) {
  struct Case {
    int32_t destX, destY, sourceX, sourceY;
    uint32_t n;
    bool drawn;
  };
  const Case cases[] = {
      {7, 100, 50, 50, 4, true},    // corner x 5
      {6, 100, 50, 50, 4, false},   // corner x 4
      {317, 100, 50, 50, 4, true},  // corner x 315
      {318, 100, 50, 50, 4, false}, // corner x 316
      {100, 7, 50, 50, 4, true},    {100, 6, 50, 50, 4, false},
      {100, 197, 50, 50, 4, true},  {100, 198, 50, 50, 4, false},
      {-10, 100, 50, 50, 4, false}, {100, -3, 50, 50, 4, false},
      {50, 50, 6, 100, 4, false}, // the source corner fails
      {50, 50, 100, 198, 4, false}, {13, 100, 50, 50, 8, true},
      {12, 100, 50, 50, 8, false},  {8, 100, 50, 50, 5, true},
      {7, 100, 50, 50, 5, false},   {-2147483647, 5, 50, 50, 4, false},
  };
  for (const Case& c : cases) {
    start(Pace::Native, {});
    copyBlockCentred(c.destX, c.destY, c.sourceX, c.sourceY, c.n, picture->pixels);
    const int h = static_cast<int>(c.n / 2);
    int changed = 0;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        const bool inBlock = c.drawn && x >= c.destX - h && x < c.destX - h + int(c.n) &&
                             y >= c.destY - h && y < c.destY - h + int(c.n);
        const uint8_t expected = inBlock ? pictureValue(c.sourceX - h + x - (c.destX - h),
                                                        c.sourceY - h + y - (c.destY - h))
                                         : BACKGROUND;
        ASSERT_EQ(screenAt(x, y), expected)
            << "dest " << c.destX << "," << c.destY << " n " << c.n << " at " << x << "," << y;
        changed += screenAt(x, y) != BACKGROUND;
      }
    }
    EXPECT_EQ(changed, c.drawn ? int(c.n * c.n) : 0) << c.destX << "," << c.destY;
  }
}

TEST_F(EffectScreen, CopyBlockCentredCopiesZeroToo) {
  picture->pixels[99 * 320 + 99] = 0;
  copyBlockCentred(30, 30, 100, 100, 4, picture->pixels);
  EXPECT_EQ(screenAt(29, 29), 0); // (99, 99) is (98 + 1, 98 + 1) of the block
  EXPECT_EQ(screenAt(28, 28), pictureValue(98, 98));
}

TEST_F(EffectScreen, WithNoStrengthEveryBlockThatPassesIsCopiedToItsOwnPlace) {
  rippleFirstFrame();
  constantSine(0.0);
  EXPECT_EQ(rippleEffect(), 1);
  ASSERT_EQ(headlessWaits().size(), 1u);
  // Blocks with centres at col 8..316 and row 8..196 pass: pixels 6..317, 6..197.
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const bool restored = x >= 6 && x <= 317 && y >= 6 && y <= 197;
      ASSERT_EQ(screenAt(x, y), restored ? pictureValue(x, y) : BACKGROUND) << x << "," << y;
    }
  }
}

TEST_F(EffectScreen, DisplacementsAreTruncatedTowardZero) {
  // Frame 20: f = (20 s) 0.1 = 2.0. The block at col 8, row 100 (dx 152,
  // dy 0) moves out by 304 / 160 = 1 pixel, not 1.9 rounded to 2: its top
  // left goes from (6, 98) to (5, 98).
  rippleFirstFrame();
  constantSine(1.0);
  EXPECT_EQ(rippleEffect(), 1);
  expectBlockAt(5, 98, 6, 98);
  // col 312 (dx -152): ox = -304 / 160 = -1, so it moves to top left (311, 98).
  expectBlockAt(311, 98, 310, 98);
  // row 8, col 160 (dx 0, dy 92): oy = 184 / 100 = 1, top left (158, 5).
  expectBlockAt(158, 5, 158, 6);

  // f = -2.0 moves inwards by -304 / 160 = -1 (toward zero, not -2).
  rippleFirstFrame();
  constantSine(-1.0);
  rippleEffect();
  expectBlockAt(7, 98, 6, 98);
  expectBlockAt(309, 98, 310, 98);
}

TEST_F(EffectScreen, TheStrengthIsRoundedToSinglePrecision) {
  // (20 s) 0.1 is just below 1.25 in double and exactly 1.25 in single
  // precision. The block at col 32, row 20 (dx 128, dy 80) then moves by
  // 160 / 160 = 1 and 100 / 100 = 1; in double it would stay put (159, 99).
  rippleFirstFrame();
  constantSine(0.625 - 5e-10);
  ASSERT_LT((20 * (0.625 - 5e-10)) * 0.1, 1.25);
  ASSERT_EQ(static_cast<float>((20 * (0.625 - 5e-10)) * 0.1), 1.25f);
  EXPECT_EQ(rippleEffect(), 1);
  expectBlockAt(29, 17, 30, 18);
}

TEST_F(EffectScreen, TheFirstFrameOfTheRealWave) {
  // Frame 20, phase 180. Block col 56, row 8: dx 104, dy 92, d = 138
  // (sqrt 19280 = 138.85), angle (138 * 14 + 180) mod 256 = 64, s = 1, f = 2.0;
  // ox = 208 / 160 = 1, oy = 184 / 100 = 1: top left (54, 6) goes to (53, 5).
  // Block col 160, row 100 (the centre, dx = dy = 0) stays put.
  rippleFirstFrame();
  EXPECT_EQ(rippleEffect(), 1);
  expectBlockAt(53, 5, 54, 6);
  expectBlockAt(158, 98, 158, 98);
  // Whatever the wave does, columns 0..4 and 319 and rows 0..4 and 199 keep
  // what the screen showed.
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (x <= 4 || x == 319 || y <= 4 || y == 199) {
        ASSERT_EQ(screenAt(x, y), BACKGROUND) << x << "," << y;
      }
    }
  }
}

TEST_F(EffectScreen, RippleRuns130FramesOf1msAndNeverTouchesTheBorder) {
  EXPECT_EQ(rippleEffect(), 0);
  ASSERT_EQ(headlessWaits().size(), 130u);
  for (const WaitRecord& w : headlessWaits())
    EXPECT_EQ(w.amount, 1);
  size_t polls = 0;
  for (const PortAccess& a : headlessPortLog())
    polls += !a.write && a.port == PORT_KEYBOARD_DATA;
  EXPECT_EQ(polls, 130u * 4000u);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (x <= 4 || x == 319 || y <= 4 || y == 199) {
        ASSERT_EQ(screenAt(x, y), BACKGROUND) << x << "," << y;
      }
    }
  }
  for (int i = 0; i < 64000; ++i)
    ASSERT_EQ(picture->pixels[i], pictureValue(i % 320, i / 320)) << "the source changed";
}

TEST_F(EffectScreen, EscapeInsideAFrameLeavesItHalfDrawn) {
  // Period pace: a frame takes some 30 ms of video writes; Escape 8 ms in.
  start(Pace::Period, {});
  headlessScheduleKey(keyAt(SCAN_ESCAPE, static_cast<double>(clockNowUs()) / 1e6 + 0.008, 10.0));
  EXPECT_EQ(rippleEffect(), 1);
  EXPECT_TRUE(headlessWaits().empty());
  size_t polls = 0;
  for (const PortAccess& a : headlessPortLog())
    polls += !a.write && a.port == PORT_KEYBOARD_DATA;
  ASSERT_GT(polls, 80u);
  ASSERT_LT(polls, 4000u);
  EXPECT_EQ(headlessPortLog().back().value, SCAN_ESCAPE);
  // The block of the stopping poll is the last drawn: rows well below it
  // are untouched, rows above it are drawn.
  const int lastRow = static_cast<int>((polls - 1) / 80) * 4;
  for (int y = lastRow + 8; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      ASSERT_EQ(screenAt(x, y), BACKGROUND) << x << "," << y;
  int drawn = 0;
  for (int x = 0; x < 320; ++x)
    drawn += screenAt(x, lastRow - 4) != BACKGROUND;
  EXPECT_GT(drawn, 250);
}

struct SinglePixel {
  int x, y;
  int toX, toY; // -1: nothing is left on the screen
};

class ExplodeOnePass : public ::testing::TestWithParam<SinglePixel> {};

TEST_P(ExplodeOnePass, MovesASinglePixelAsHandChecked) {
  const SinglePixel c = GetParam();
  startTestMachine();
  biosSetVideoMode(VIDEO_MODE_GRAPHICS);
  putPixel(c.x, c.y, 0x2A);
  explodePass();
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const uint8_t expected = (x == c.toX && y == c.toY) ? 0x2A : 0;
      ASSERT_EQ(screenAt(x, y), expected)
          << "from " << c.x << "," << c.y << " at " << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pixels, ExplodeOnePass,
    ::testing::Values(
        // Group 0: dx -40, dy (10 - 100) / 4 = -22: off the screen.
        SinglePixel{10, 10, -1, -1},
        // a + 10 of group 91 (91..103): dx -69 / 4 = -17; row 100: dy 0; 84 is
        // in group 78, done already.
        SinglePixel{101, 100, 84, 100},
        // Row 99: dy -1 / 4 = 0, not -1.
        SinglePixel{101, 99, 84, 99},
        // Row 50: dy -50 / 4 = -12; row 38 is done already.
        SinglePixel{101, 50, 84, 38},
        // a + 9 of group 91, processed twice like a + 3.
        SinglePixel{100, 100, -1, -1},
        // Group 143: dx -17 / 4 = -4, not -5.
        SinglePixel{143, 99, 139, 99},
        // a + 2 of group 91: moved once, to 76.
        SinglePixel{93, 100, 76, 100},
        // a + 3 of group 91 is processed twice: the second time moves the 0
        // it was cleared to over the pixel it had just moved.
        SinglePixel{94, 100, -1, -1},
        // Moving right into places still to come: 200 -> 208 -> 220 -> 232
        // -> 247 -> 268 -> 293 -> 324, off the screen.
        SinglePixel{200, 100, -1, -1},
        // The last group stops at column 319: dx 38 pushes it off.
        SinglePixel{319, 100, -1, -1},
        // Group 156: dx -4 / 4 = -1, row 100: left by one into group 143's place.
        SinglePixel{160, 100, 159, 100}));

TEST(ExplodeEffect, AnEmptyScreenStaysEmptyAndNothingIsPolledOrAwaited) {
  startTestMachine(Pace::Native, true);
  biosSetVideoMode(VIDEO_MODE_GRAPHICS);
  machineSetKeyboardLatch(SCAN_ESCAPE);
  EXPECT_EQ(explodeEffect(), 0);
  for (int i = 0; i < 64000; ++i)
    ASSERT_EQ(machineVideoMemory()[i], 0) << i;
  EXPECT_TRUE(headlessPortLog().empty());
  EXPECT_TRUE(headlessWaits().empty());
}

} // namespace
