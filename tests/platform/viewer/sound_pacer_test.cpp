// SPDX-License-Identifier: GPL-2.0-or-later
// The music follows the show's clock through fast forward and pause: a sound
// device asking for buffers at the real pace, the viewer's clock sped up for
// a stretch, and the music's position checked against the show's time at
// every buffer.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/viewer/sound_pacer.h"
#include "platform/viewer/viewer_clock.h"

namespace {

constexpr uint64_t MS = 1000000;
constexpr int RATE = 44100;
constexpr int BUFFER = 1024;
constexpr double BUFFER_MS = 1000.0 * BUFFER / RATE;

struct Device {
  SoundPacer pacer;
  uint64_t startShowNs = 0;
  double worstMs = 0;
  uint64_t heard = 0; // frames played at the normal pace

  // One buffer asked for at real time realNs; the music's position then
  // against the show's time since the music started.
  void request(const ViewerClock& clock, uint64_t realNs) {
    const uint64_t show = clock.now(realNs);
    const uint64_t taken = pacer.take(BUFFER, show, clock.rate);
    const uint64_t played = clock.rate == 1 ? std::min<uint64_t>(taken, BUFFER) : 0;
    heard += played;
    // Where in the music this buffer starts, against the show's time now.
    const double musicMs = 1000.0 * static_cast<double>(pacer.taken() - played) / RATE;
    const double showMs = static_cast<double>(show - startShowNs) / 1e6;
    worstMs = std::max(worstMs, std::abs(musicMs - showMs));
  }
};

// Buffers every 23.2 ms of real time, each up to 3 ms late.
uint64_t requestTime(int k) {
  return static_cast<uint64_t>(k) * BUFFER * 1000000000ULL / RATE + (k * 7919 % 31) * MS / 10;
}

TEST(SoundPacer, FastForwardDuringTheMusicKeepsItsPositionOnTheShowsTime) {
  ViewerClock clock;
  Device device;
  device.startShowNs = clock.now(0);
  device.pacer.start(device.startShowNs, RATE);
  for (int k = 0; k < 400; ++k) {
    const uint64_t at = requestTime(k);
    if (k == 43)
      clock.setFast(true, at - 5 * MS); // F10 held 0.2 s, one second into the music
    if (k == 52)
      clock.setFast(false, at - 11 * MS);
    device.request(clock, at);
  }
  EXPECT_LE(device.worstMs, BUFFER_MS) << "the music strayed from the show's time";
  // The stretch held ran eight times over, and the viewer heard only what
  // played at the normal pace.
  const double musicMs = 1000.0 * static_cast<double>(device.pacer.taken() - BUFFER) / RATE;
  const double showMs = static_cast<double>(clock.now(requestTime(399))) / 1e6;
  EXPECT_NEAR(musicMs, showMs, BUFFER_MS);
  const double heldMs =
      static_cast<double>((requestTime(52) - 11 * MS) - (requestTime(43) - 5 * MS)) / 1e6;
  EXPECT_NEAR(showMs, static_cast<double>(requestTime(399)) / 1e6 + 7 * heldMs, 1e-6);
  EXPECT_LT(device.heard, device.pacer.taken());
}

TEST(SoundPacer, APauseStopsTheMusicWhereTheShowStops) {
  ViewerClock clock;
  Device device;
  device.pacer.start(0, RATE);
  for (int k = 0; k < 200; ++k) {
    const uint64_t at = requestTime(k);
    if (k == 50 || k == 120)
      clock.togglePause(at - 2 * MS);
    if (clock.paused) {
      // The device is halted while paused; a request that comes anyway
      // takes nothing.
      EXPECT_EQ(device.pacer.take(BUFFER, clock.now(at), clock.rate), 0u);
      continue;
    }
    device.request(clock, at);
  }
  EXPECT_LE(device.worstMs, BUFFER_MS);
}

// A jump's replay took the music's first two seconds, up to the show's time
// 30 s: the device goes on from there, fast forward and all.
TEST(SoundPacer, AfterAJumpTheMusicGoesOnFromTheFramesTheReplayTook) {
  ViewerClock clock;
  clock.showAt = 30000 * MS;
  Device device;
  device.startShowNs = 28000 * MS;
  device.pacer.start(clock.now(0), RATE, 2 * RATE);
  for (int k = 0; k < 200; ++k) {
    const uint64_t at = requestTime(k);
    if (k == 60)
      clock.setFast(true, at);
    if (k == 70)
      clock.setFast(false, at);
    device.request(clock, at);
  }
  EXPECT_LE(device.worstMs, BUFFER_MS) << "the music strayed from the show's time";
}

TEST(SoundPacer, AtTheNormalPaceEachRequestTakesWhatTheDevicePlays) {
  SoundPacer pacer;
  pacer.start(5000 * MS, RATE);
  for (int k = 0; k < 50; ++k)
    EXPECT_EQ(pacer.take(BUFFER, 5000 * MS + requestTime(k), 1), static_cast<uint64_t>(BUFFER));
  EXPECT_EQ(pacer.taken(), 50u * BUFFER);
}

} // namespace
