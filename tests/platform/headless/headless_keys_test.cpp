// SPDX-License-Identifier: GPL-2.0-or-later
// Scripted keys: every press and release in time order, and events at equal
// times in the order their keys were listed (or scheduled).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/pc/pc.h"
#include "support/test_machine.h"

namespace {

ScriptedKey key(uint8_t scanCode, uint64_t atMs, uint64_t holdMs) {
  ScriptedKey k;
  k.scanCode = scanCode;
  k.atUs = atMs * 1000;
  k.holdUs = holdMs * 1000;
  return k;
}

TEST(HeadlessKeys, EqualTimesKeepTheOrderTheKeysWereListedIn) {
  HeadlessOptions options;
  options.pace = Pace::Native;
  options.inheritEnvironment = false;
  options.keys = {key(0x1E, 1000, 500), key(0x30, 1000, 500), key(0x2E, 1500, 0),
                  key(0x20, 1500, 500)};
  startTestMachine(options);
  clockDelayMs(1000);
  EXPECT_EQ(machineKeyboardLatch(), 0x30); // a, then b
  clockDelayMs(200);
  // Scheduled while running: after everything already due at its times.
  headlessScheduleKey(key(0x12, 1500, 0));
  clockDelayMs(300);
  // At 1.5 s: a and b released, c pressed and released, d pressed, then e.
  EXPECT_EQ(machineKeyboardLatch(), 0x12 | 0x80);
  std::vector<int> order;
  for (int k; (k = keyboardPoll()) >= 0;)
    order.push_back(k >> 8);
  EXPECT_EQ(order, (std::vector<int>{0x1E, 0x30, 0x2E, 0x20, 0x12}));
  clockDelayMs(500);
  EXPECT_EQ(machineKeyboardLatch(), 0x20 | 0x80);
}

TEST(HeadlessKeys, ThousandsOfKeysComeInTimeThenListOrder) {
  // Many presses and releases on a coarse grid of times, so that most times
  // are shared; the last event at each time is what port 0x60 shows then.
  struct Event {
    uint64_t atMs;
    size_t sequence;
    uint8_t latch;
  };
  std::vector<ScriptedKey> keys;
  std::vector<Event> events;
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (size_t i = 0; i < 3000; ++i) {
    const auto scanCode = static_cast<uint8_t>(0x10 + i % 26);
    const uint64_t at = 10 * (next() % 400);
    const uint64_t hold = 10 * (next() % 5);
    keys.push_back(key(scanCode, at, hold));
    events.push_back({at, events.size(), scanCode});
    events.push_back({at + hold, events.size(), static_cast<uint8_t>(scanCode | 0x80)});
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const Event& a, const Event& b) { return a.atMs < b.atMs; });
  HeadlessOptions options;
  options.pace = Pace::Native;
  options.inheritEnvironment = false;
  options.keys = keys;
  startTestMachine(options);
  size_t e = 0;
  for (uint64_t t = 0; t <= 4050; t += 10) {
    clockDelayMs(t > 0 ? 10 : 0);
    bool any = false;
    uint8_t want = 0;
    while (e < events.size() && events[e].atMs <= t) {
      want = events[e++].latch;
      any = true;
    }
    if (any) {
      ASSERT_EQ(machineKeyboardLatch(), want) << "at " << t << " ms";
    }
  }
  EXPECT_EQ(e, events.size());
}

} // namespace
