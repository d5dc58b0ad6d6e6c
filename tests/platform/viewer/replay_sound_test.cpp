// SPDX-License-Identifier: GPL-2.0-or-later
// While a jump replays the show, the music is taken at the show's pace and
// dropped: by the jump's moment it stands where the uninterrupted show's
// would.
#include <gtest/gtest.h>

#include "platform/viewer/replay_sound.h"

namespace {

constexpr uint64_t MS = 1000000;

struct Pulls {
  uint64_t frames = 0;
  int calls = 0;
  int largest = 0;
};

void count(void* user, int16_t* out, int frames) {
  auto* pulls = static_cast<Pulls*>(user);
  pulls->frames += static_cast<uint64_t>(frames);
  pulls->calls++;
  pulls->largest = std::max(pulls->largest, frames);
  out[0] = 0;
}

TEST(ReplaySound, TakesTheFramesOfTheShowsTimeWhileRunningAndNoneElse) {
  Pulls pulls;
  ReplaySound sound;
  sound.open(22050, 2, count, &pulls);
  sound.catchUp(1000 * MS);
  EXPECT_EQ(pulls.frames, 0u) << "before its start";
  sound.start(10000 * MS);
  sound.catchUp(12500 * MS);
  EXPECT_EQ(sound.taken(), 55125u);
  EXPECT_EQ(pulls.frames, 55125u);
  EXPECT_LE(pulls.largest, 4096) << "in pieces";
  sound.stop(13000 * MS);
  EXPECT_EQ(sound.taken(), 66150u);
  sound.catchUp(20000 * MS);
  EXPECT_EQ(pulls.frames, 66150u) << "stopped";
  EXPECT_FALSE(sound.running());
}

// A jump on while the music plays: the replay goes on from what the device
// had taken.
TEST(ReplaySound, StartedWithWhatWasTakenItGoesOnFromThere) {
  Pulls pulls;
  ReplaySound sound;
  sound.open(44100, 2, count, &pulls);
  sound.start(31000 * MS, 44100);
  sound.catchUp(31500 * MS);
  EXPECT_EQ(sound.taken(), 44100u + 22050u);
  EXPECT_EQ(pulls.frames, 22050u);
  sound.close();
  sound.start(32000 * MS);
  sound.catchUp(33000 * MS);
  EXPECT_EQ(pulls.frames, 22050u) << "closed: nothing to take from";
}

} // namespace
