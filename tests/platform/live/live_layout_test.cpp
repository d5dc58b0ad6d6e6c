// The picture's place in the window: 4:3, centred, as large as fits.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/live/live_layout.h"

namespace {

// Compares letterboxRect with exact rectangles for chosen window sizes, then holds it to general
// rules over a sweep of sizes. The last test pins prescaleFactor on both sides of its whole-number
// steps.
struct LetterboxCase {
  int width, height;
  LiveRect expected;
};

class Letterbox : public testing::TestWithParam<LetterboxCase> {};

TEST_P(Letterbox, IsTheLargestCentredFourByThreeRectangle) {
  const LetterboxCase& c = GetParam();
  const LiveRect r = letterboxRect(c.width, c.height);
  EXPECT_EQ(r.x, c.expected.x);
  EXPECT_EQ(r.y, c.expected.y);
  EXPECT_EQ(r.w, c.expected.w);
  EXPECT_EQ(r.h, c.expected.h);
}

// The side that limits the picture sets the other: 1366x768 keeps height 768, width is 768 * 4 / 3
// = 1024, and x is (1366 - 1024) / 2 = 171.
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
  for (int width = 1; width <= 700; width += 7) {
    for (int height = 1; height <= 700; height += 11) {
      const LiveRect r = letterboxRect(width, height);
      ASSERT_GE(r.x, 0);
      ASSERT_GE(r.y, 0);
      ASSERT_LE(r.x + r.w, width);
      ASSERT_LE(r.y + r.h, height);
      ASSERT_TRUE(r.w == width || r.h == height) << width << "x" << height;
      // One pixel of rounding in the height moves this difference by 4, and one in the width by 3.
      ASSERT_LE(std::abs(r.w * 3 - r.h * 4), 4) << width << "x" << height;
      // An odd number of spare pixels cannot be split evenly, so the two bars may differ by one.
      ASSERT_LE(std::abs((width - r.w) - 2 * r.x), 1);
      ASSERT_LE(std::abs((height - r.h) - 2 * r.y), 1);
    }
  }
}

// The ratio is rounded up and never below 1: 1281 / 640 is just over 2 and gives 3. A source size
// of 0 also gives 1.
TEST(Prescale, SmallestWholeFactorReachingTheDestination) {
  EXPECT_EQ(prescaleFactor(960, 640), 2);
  EXPECT_EQ(prescaleFactor(1280, 640), 2); // exact
  EXPECT_EQ(prescaleFactor(1281, 640), 3);
  EXPECT_EQ(prescaleFactor(720, 400), 2);
  EXPECT_EQ(prescaleFactor(1080, 400), 3);
  EXPECT_EQ(prescaleFactor(640, 640), 1);
  EXPECT_EQ(prescaleFactor(300, 640), 1); // smaller windows are only reduced
  EXPECT_EQ(prescaleFactor(300, 0), 1);
}

} // namespace
