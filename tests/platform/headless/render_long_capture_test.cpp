// SPDX-License-Identifier: GPL-2.0-or-later
// Long captures, in each container with a sound track: after an hour's
// --hold, and after the setup dialog was left idle for half an hour, the
// sound track ends with the picture to the sample, and the music sits where
// the run played it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/test_machine.h"
#include "support/video_probe.h"

namespace {

class LongCapture : public CaptureReadingTest, public testing::WithParamInterface<const char*> {
protected:
  std::string file(const TempFolder& out) const {
    return out.file(std::string("long.") + GetParam());
  }
};

// The samples of a track `frames` scanout frames long, rounded as the writer
// rounds (half away from zero).
uint64_t samplesFor(uint64_t frames, int rate) {
  return (frames * static_cast<uint64_t>(rate) + 35) / 70;
}

// SB16_KEYS from a later time.
std::string sb16KeysFrom(int seconds) {
  const double at[] = {0.5, 1, 1.5, 2, 2.5, 3};
  std::string keys;
  for (double t : at)
    keys += (keys.empty() ? "enter@" : ",enter@") + std::to_string(seconds + t);
  return keys;
}

// The lossy encoders spread a sound's onset over their frame.
int64_t onsetTolerance(const std::string& kind) {
  return kind == "mkv" ? 0 : 2048;
}

TEST_P(LongCapture, AnHoursHoldEndsTheSoundWithThePicture) {
  TempFolder out;
  // Escape while the music plays: the farewell, the end, then the hold.
  const ProgramRun run =
      runProgramOfBuild("zebranium-render", {"--data", ZEBRANIUM_DATA_DIR, "--keys",
                                             std::string(SB16_KEYS) + ",esc@26:3", "--video",
                                             file(out), "--video-size", "64x48", "--hold", "3600"});
  ASSERT_EQ(run.status, 0) << run.err;
  const TrackLengths lengths = trackLengths(file(out));
  ASSERT_GT(lengths.pictureFrames, 3626u * 70);
  ASSERT_GT(lengths.rate, 0);
  EXPECT_EQ(lengths.soundSamples, samplesFor(lengths.pictureFrames, lengths.rate))
      << lengths.pictureFrames << " frames";
  // The music is there, before the hold.
  EXPECT_GE(lengths.firstHeard, 0);
  EXPECT_LT(lengths.firstHeard, int64_t{26} * lengths.rate);
}

TEST_P(LongCapture, AfterHalfAnHourIdleTheMusicIsInItsPlace) {
  TempFolder out;
  const int idle = 1800;
  // Native pace keeps every wait on a whole millisecond, so the trace's
  // times are exact.
  const ProgramRun run = runProgramOfBuild(
      "zebranium-render", {"--data", ZEBRANIUM_DATA_DIR, "--pace", "native", "--keys",
                           sb16KeysFrom(idle), "--until", std::to_string(idle + 28), "--trace",
                           out.file("t"), "--video", file(out), "--video-size", "64x48"});
  ASSERT_EQ(run.status, 3) << run.err;
  const long long startMs = musicStartMs(readFileText(out.file("t")));
  ASSERT_GT(startMs, idle * 1000LL) << "no tint hold in the trace";

  const TrackLengths lengths = trackLengths(file(out));
  EXPECT_EQ(lengths.pictureFrames, (idle + 28u) * 70);
  ASSERT_GT(lengths.rate, 0);
  EXPECT_EQ(lengths.soundSamples, samplesFor(lengths.pictureFrames, lengths.rate));
  const auto start = static_cast<int64_t>(startMs * lengths.rate / 1000);
  EXPECT_NEAR(static_cast<double>(lengths.firstHeard), static_cast<double>(start),
              static_cast<double>(onsetTolerance(GetParam())))
      << "the music starts " << static_cast<double>(lengths.firstHeard - start) / lengths.rate
      << " s from its place";
}

INSTANTIATE_TEST_SUITE_P(Containers, LongCapture, testing::Values("mkv", "mp4", "webm"),
                         [](const testing::TestParamInfo<const char*>& row) {
                           return std::string(row.param);
                         });

} // namespace
