// SPDX-License-Identifier: GPL-2.0-or-later
// A sound device's request filled as every host fills it: the frames the
// pacer counts are the frames taken from the program, never more than the
// cap a request, and at the normal pace the last of them are played.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/viewer/sound_pacer.h"
#include "platform/viewer/sound_pull.h"
#include "platform/viewer/viewer_clock.h"

namespace {

constexpr uint64_t MS = 1000000;
constexpr int RATE = 44100;
constexpr int BUFFER = 1024;

// A program whose music counts its frames: frame k is (k, -k) mod 2^15.
struct Counting {
  uint64_t pulled = 0;
  int largest = 0;
  static void pull(void* user, int16_t* out, int frames) {
    auto* self = static_cast<Counting*>(user);
    for (int i = 0; i < frames; ++i) {
      const auto v = static_cast<int16_t>((self->pulled + static_cast<uint64_t>(i)) & 0x7FFF);
      out[2 * i] = v;
      out[2 * i + 1] = static_cast<int16_t>(-v);
    }
    self->pulled += static_cast<uint64_t>(frames);
    self->largest = std::max(self->largest, frames);
  }
};

int16_t frameValue(uint64_t k) {
  return static_cast<int16_t>(k & 0x7FFF);
}

struct PullCase {
  uint64_t taken;
  bool normalPace;
};

class PullSound : public testing::TestWithParam<PullCase> {};

TEST_P(PullSound, TakesEveryFrameAndPlaysTheLastOnesAfterSilence) {
  const PullCase& c = GetParam();
  Counting program;
  std::vector<int16_t> out(BUFFER * 2, 1234);
  std::vector<int16_t> scratch;
  pullSound({Counting::pull, &program, 2}, c.taken, c.normalPace, out.data(), BUFFER, scratch);
  EXPECT_EQ(program.pulled, c.taken);
  EXPECT_LE(program.largest, 16 * 1024) << "dropped frames come in pieces";
  const uint64_t played = c.normalPace ? std::min<uint64_t>(c.taken, BUFFER) : 0;
  const uint64_t silent = BUFFER - played;
  for (uint64_t i = 0; i < BUFFER; ++i) {
    const int16_t expected = i < silent ? 0 : frameValue(c.taken - BUFFER + i);
    ASSERT_EQ(out[2 * i], expected) << i;
    ASSERT_EQ(out[2 * i + 1], static_cast<int16_t>(-expected)) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Requests, PullSound,
                         testing::Values(PullCase{BUFFER, true},     // the usual request
                                         PullCase{300, true},        // the music started within it
                                         PullCase{0, true},          // before the music starts
                                         PullCase{BUFFER + 1, true}, // one frame to drop first
                                         PullCase{16 * 1024 + 100,
                                                  true}, // the played ones across two pieces
                                         PullCase{100000, true},    // a fast forward caught up
                                         PullCase{100000, false})); // running fast: all dropped

TEST(PullSound, WithoutAProgramTheRequestIsSilence) {
  std::vector<int16_t> out(BUFFER * 2, 99);
  std::vector<int16_t> scratch;
  pullSound({nullptr, nullptr, 2}, BUFFER, true, out.data(), BUFFER, scratch);
  for (const int16_t v : out)
    ASSERT_EQ(v, 0);
}

// The frame cap counted where it cuts: after a long fast forward the music is
// caught up over several requests, never more than the cap at a time, and
// what the pacer says was taken is what the program gave.
TEST(PullSound, ALongFastForwardIsCaughtUpUnderTheCapAndCountedAsTaken) {
  ViewerClock clock;
  SoundPacer pacer;
  Counting program;
  std::vector<int16_t> out(BUFFER * 2);
  std::vector<int16_t> scratch;
  pacer.start(clock.now(0), RATE);
  const auto request = [&](uint64_t realNs) {
    const uint64_t taken = pacer.take(BUFFER, clock.now(realNs), clock.rate);
    EXPECT_LE(taken, SoundPacer::MOST_FRAMES_TAKEN);
    pullSound({Counting::pull, &program, 2}, taken, clock.rate == 1, out.data(), BUFFER, scratch);
    EXPECT_EQ(pacer.taken(), program.pulled);
  };
  uint64_t at = 0;
  const uint64_t period = static_cast<uint64_t>(BUFFER) * 1000000000ULL / RATE;
  for (int k = 0; k < 10; ++k, at += period)
    request(at);
  // Held fast, the device's thread stalls ten seconds (a busy machine):
  // eighty seconds of the show in one request, far past the cap.
  clock.setFast(true, at);
  request(at);
  at += 10000 * MS;
  const uint64_t beforeStall = program.pulled;
  request(at);
  EXPECT_EQ(program.pulled - beforeStall, SoundPacer::MOST_FRAMES_TAKEN);
  clock.setFast(false, at);
  int requests = 0;
  for (; requests < 100; ++requests, at += period) {
    request(at);
    const auto behind = static_cast<int64_t>(clock.now(at) * RATE / 1000000000ULL) -
                        static_cast<int64_t>(pacer.taken());
    if (behind < 2 * BUFFER)
      break;
  }
  // 80 s of music at 2^17 frames a request.
  EXPECT_GE(requests, 25);
  EXPECT_LT(requests, 100) << "the music never caught up with the show";
  // Caught up, it plays on at the normal pace.
  for (int k = 0; k < 10; ++k, at += period) {
    const uint64_t before = program.pulled;
    request(at);
    EXPECT_EQ(program.pulled - before, static_cast<uint64_t>(BUFFER));
  }
  EXPECT_NEAR(static_cast<double>(pacer.taken()) / RATE, static_cast<double>(clock.now(at)) / 1e9,
              0.1);
}

} // namespace
