// SPDX-License-Identifier: GPL-2.0-or-later
// Which 70 Hz frames a GIF shows, and when: delays of at least two
// hundredths that add up to the true times.
#include <gtest/gtest.h>

#include <vector>

#include "platform/headless/gif_timing.h"

namespace {

struct Shown {
  uint64_t frame;
  int64_t at;
};

std::vector<Shown> play(const std::vector<bool>& changed) {
  GifTiming timing;
  std::vector<Shown> shown;
  for (uint64_t n = 0; n < changed.size(); ++n) {
    int64_t at = -1;
    if (timing.show(n, changed[n], at))
      shown.push_back({n, at});
  }
  return shown;
}

TEST(GifTiming, FramesStartAtTheirOwnTimeRoundedToAHundredth) {
  EXPECT_EQ(gifCentiseconds(0), 0);
  EXPECT_EQ(gifCentiseconds(1), 1);  // 1.43
  EXPECT_EQ(gifCentiseconds(3), 4);  // 4.29
  EXPECT_EQ(gifCentiseconds(5), 7);  // 7.14
  EXPECT_EQ(gifCentiseconds(7), 10); // exactly
  EXPECT_EQ(gifCentiseconds(70 * 30), 3000);
}

TEST(GifTiming, EveryFrameChangingShowsEveryOtherAtLeastTwoHundredthsApart) {
  const std::vector<Shown> shown = play(std::vector<bool>(70, true));
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown[0].frame, 0u);
  for (size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(shown[i].at, gifCentiseconds(shown[i].frame)) << i;
    if (i > 0) {
      EXPECT_GE(shown[i].at - shown[i - 1].at, GIF_SHORTEST_DELAY) << i;
      // Never a longer wait than needed: the frame before could not be shown.
      EXPECT_LT(gifCentiseconds(shown[i].frame - 1) - shown[i - 1].at, GIF_SHORTEST_DELAY) << i;
    }
  }
}

TEST(GifTiming, AnUnchangedPictureIsNotShownAgainAndAChangeWaitsForItsTurn) {
  std::vector<bool> changed(20, false);
  changed[0] = true;
  changed[1] = true; // at 1, too soon after 0: frame 2 (at 3) shows its picture
  changed[10] = true;
  const std::vector<Shown> shown = play(changed);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].frame, 0u);
  EXPECT_EQ(shown[0].at, 0);
  EXPECT_EQ(shown[1].frame, 2u);
  EXPECT_EQ(shown[1].at, 3);
  EXPECT_EQ(shown[2].frame, 10u);
  EXPECT_EQ(shown[2].at, 14);
}

TEST(GifTiming, TheDelaysAddUpToThePartsLengthWithItsHold) {
  GifTiming timing;
  int64_t at = 0;
  int64_t last = 0;
  for (uint64_t n = 0; n < 100; ++n)
    if (timing.show(n, n % 3 == 0, at))
      last = at;
  EXPECT_EQ(last + timing.lastDelay(100, 0), gifCentiseconds(100));
  EXPECT_EQ(last + timing.lastDelay(100, 350), gifCentiseconds(450));
  EXPECT_FALSE(timing.flush(at)); // nothing waits
}

TEST(GifTiming, AChangeAtTheVeryEndIsShownByTheFlush) {
  GifTiming timing;
  int64_t at = 0;
  ASSERT_TRUE(timing.show(0, true, at));
  EXPECT_FALSE(timing.show(1, true, at)); // at 1: too soon
  ASSERT_TRUE(timing.flush(at));
  EXPECT_EQ(at, GIF_SHORTEST_DELAY);
  EXPECT_EQ(timing.lastDelay(2, 0), GIF_SHORTEST_DELAY); // never under two hundredths
}

} // namespace
