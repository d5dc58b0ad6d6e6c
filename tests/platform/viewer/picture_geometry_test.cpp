// SPDX-License-Identifier: GPL-2.0-or-later
// The picture's place in the window: 4:3, centred, as large as fits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/viewer/picture_geometry.h"

namespace {

// Runs letterboxRect and wholeFactor over chosen sizes and checks the rectangle or factor each
// returns. The parameterised cases pin exact rectangles, a sweep over many sizes then checks only
// the properties a right rectangle must have, and the last test chains the two: the rectangle's
// sides go into wholeFactor against a 640x400 source. The cases share no state, so they can run in
// any order.
struct LetterboxCase {
  int width, height;
  PictureRect expected;
};

class Letterbox : public testing::TestWithParam<LetterboxCase> {};

TEST_P(Letterbox, IsTheLargestCentredFourByThreeRectangle) {
  const LetterboxCase& c = GetParam();
  const PictureRect r = letterboxRect(c.width, c.height);
  EXPECT_EQ(r.x, c.expected.x);
  EXPECT_EQ(r.y, c.expected.y);
  EXPECT_EQ(r.w, c.expected.w);
  EXPECT_EQ(r.h, c.expected.h);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, Letterbox,
    testing::Values(LetterboxCase{640, 480, {0, 0, 640, 480}},       // exactly 4:3
                    LetterboxCase{1000, 600, {100, 0, 800, 600}},    // wide: bars left and right
                    LetterboxCase{600, 1000, {0, 275, 600, 450}},    // tall: bars above and below
                    LetterboxCase{1920, 1080, {240, 0, 1440, 1080}}, // a 16:9 monitor
                    LetterboxCase{1366, 768, {171, 0, 1024, 768}},
                    LetterboxCase{1280, 1024, {0, 32, 1280, 960}}, // a 5:4 monitor
                    LetterboxCase{0, 480, {0, 0, 0, 0}}));         // minimised

TEST(LetterboxShape, EverySizeGivesFourByThreeWithinAPixelThatFits) {
  // The steps of 7 and 11 mix odd and even sides and many shapes, starting at a single pixel,
  // without trying each pair.
  for (int width = 1; width <= 700; width += 7) {
    for (int height = 1; height <= 700; height += 11) {
      const PictureRect r = letterboxRect(width, height);
      ASSERT_GE(r.x, 0);
      ASSERT_GE(r.y, 0);
      ASSERT_LE(r.x + r.w, width);
      ASSERT_LE(r.y + r.h, height);
      // One side must fill the window, or a smaller 4:3 rectangle would pass the other checks.
      ASSERT_TRUE(r.w == width || r.h == height) << width << "x" << height;
      // Rounding may cost a pixel: one row too many or too few moves h * 4 by 4, one column moves
      // w * 3 by 3.
      ASSERT_LE(std::abs(r.w * 3 - r.h * 4), 4) << width << "x" << height;
      // An odd number of spare pixels can't be halved, so one bar may be a pixel wider than the
      // other.
      ASSERT_LE(std::abs((width - r.w) - 2 * r.x), 1);
      ASSERT_LE(std::abs((height - r.h) - 2 * r.y), 1);
    }
  }
}

TEST(Prescale, SmallestWholeFactorReachingTheDestination) {
  EXPECT_EQ(wholeFactor(960, 640), 2);
  EXPECT_EQ(wholeFactor(1280, 640), 2); // exact
  // Twice 640 is 1280, one short of 1281, so the factor goes up to 3.
  EXPECT_EQ(wholeFactor(1281, 640), 3);
  EXPECT_EQ(wholeFactor(720, 400), 2);
  EXPECT_EQ(wholeFactor(1080, 400), 3);
  EXPECT_EQ(wholeFactor(640, 640), 1);
  EXPECT_EQ(wholeFactor(300, 640), 1); // smaller windows are only reduced
  EXPECT_EQ(wholeFactor(300, 0), 1);
}

// The video's frames: 4:3 in a frame of any size, edges even for 4:2:0
// chroma when asked, and the whole factors from the 640x400 frame image.
TEST(LetterboxShape, VideoFramesKeepEvenEdgesAndWholeFactorsFirst) {
  // For 641x401 the height limits, and 401 * 4 / 3 is about 534.7. Without even edges that gives
  // 535x401 at x 53; with them 534x400, and half of the 107 spare columns, 53, goes down to 52.
  // The odd height of 401 is one row past 400, hence its vertical factor of 2.
  const struct {
    int width, height;
    bool even;
    PictureRect want;
    int factorX, factorY;
  } table[] = {
      {1440, 1080, true, {0, 0, 1440, 1080}, 3, 3},  {1920, 1080, true, {240, 0, 1440, 1080}, 3, 3},
      {1280, 1024, false, {0, 32, 1280, 960}, 2, 3}, {320, 240, true, {0, 0, 320, 240}, 1, 1},
      {641, 401, true, {52, 0, 534, 400}, 1, 1},     {641, 401, false, {53, 0, 535, 401}, 1, 2},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
    const PictureRect p = letterboxRect(row.width, row.height, row.even);
    EXPECT_EQ(p.x, row.want.x);
    EXPECT_EQ(p.y, row.want.y);
    EXPECT_EQ(p.w, row.want.w);
    EXPECT_EQ(p.h, row.want.h);
    EXPECT_EQ(wholeFactor(p.w, 640), row.factorX);
    EXPECT_EQ(wholeFactor(p.h, 400), row.factorY);
  }
}

} // namespace
