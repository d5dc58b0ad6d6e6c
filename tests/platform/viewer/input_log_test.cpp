// SPDX-License-Identifier: GPL-2.0-or-later
// The input log: the viewer's keys reach the machine as the show's time
// moves, each at a microsecond of its own, as the runner would deliver them
// from the list the log writes; a replay feeds the kept keys again.
#include <gtest/gtest.h>

#include "platform/headless/runner_options.h"
#include "platform/pc/pc.h"
#include "platform/viewer/input_log.h"
#include "support/test_machine.h"

namespace {

// Every time handed to the log or read from it is in nanoseconds, so a whole microsecond is a
// multiple of 1000.
constexpr uint64_t US = 1000;
constexpr uint64_t MS = 1000000;

// Takes the times of the keys already delivered. A key still waiting is not in keys() and so adds
// no time here.
std::vector<uint64_t> times(const InputLog& log) {
  std::vector<uint64_t> at;
  for (const LoggedKey& key : log.keys())
    at.push_back(key.atNs);
  return at;
}

TEST(InputLog, KeysArriveInOrderAtAMicrosecondOfTheirOwnWithinTheStep) {
  startTestMachine();
  InputLog log;
  log.push(SCAN_DOWN, 0, true);
  log.push(SCAN_DOWN, 0, false);
  log.push(SCAN_ENTER, 0x0D, true);
  EXPECT_TRUE(log.waiting());
  EXPECT_EQ(log.latch(), SCAN_ENTER) << "the port as it will be";
  EXPECT_EQ(machineKeyboardLatch(), 0) << "nothing reaches the machine before the time moves";
  // The step from 400 to 2500 ns holds the whole microseconds 1000 and 2000, so the two Down
  // changes go and Enter stays waiting.
  log.deliver(400, 2500); // room for two: 1 and 2 us
  EXPECT_EQ(times(log), (std::vector<uint64_t>{1 * US, 2 * US}));
  // The second change delivered was the release, so the machine's latch holds Down with the
  // release bit, while the log's own latch already spoke of Enter.
  EXPECT_EQ(machineKeyboardLatch(), SCAN_DOWN | SCAN_RELEASE);
  log.deliver(2500, 2900); // no whole microsecond in it
  EXPECT_TRUE(log.waiting());
  // The first whole microsecond after 2900 ns is 3000, and it is free because the last key took
  // 2000.
  log.deliver(2900, 10 * US);
  EXPECT_EQ(times(log), (std::vector<uint64_t>{1 * US, 2 * US, 3 * US}));
  EXPECT_FALSE(log.waiting());
  // Polling gives presses only: the release between the two leaves no key behind, so Enter follows
  // Down at once.
  EXPECT_EQ(keyScanCode(keyboardPoll()), SCAN_DOWN);
  EXPECT_EQ(keyScanCode(keyboardPoll()), SCAN_ENTER);
  // Never before a time already given, whatever step comes.
  log.push(SCAN_SPACE, ' ', true);
  // The step starts at 0 again, but 3 us is already taken by Enter and nothing later fits. With
  // the end at 4 us the key lands on 4 us itself, so a step's end belongs to it.
  log.deliver(0, 3 * US);
  EXPECT_TRUE(log.waiting());
  log.deliver(0, 4 * US);
  EXPECT_EQ(log.keys().back().atNs, 4 * US);
}

TEST(InputLog, APressWaitedForComesWhenItCameAndWhatWaitedBeforeItJustAfterTheWaitBegan) {
  startTestMachine();
  InputLog log;
  uint64_t at = 0;
  EXPECT_FALSE(log.deliverPress(10 * US, 5 * MS, at)) << "no press waits";
  log.push(SCAN_UP, 0, false);
  // The refused call leaves the release in the queue: it is the first key delivered below.
  EXPECT_FALSE(log.deliverPress(10 * US, 5 * MS, at)) << "a release is no press";
  log.push(SCAN_UP, 0, true);
  log.push(SCAN_UP, 0, false);
  // The release that waited before the press goes at 11 us, the first whole microsecond after the
  // wait began at 10 us. The press came at 5 ms and 1 ns, which rounds up to 5 ms and 1 us.
  ASSERT_TRUE(log.deliverPress(10 * US, 5 * MS + 1, at));
  EXPECT_EQ(at, 5 * MS + US) << "the first whole microsecond from when it came";
  EXPECT_EQ(times(log), (std::vector<uint64_t>{11 * US, 5 * MS + US}));
  EXPECT_TRUE(log.waiting()) << "its release comes later";
  EXPECT_EQ(keyScanCode(keyboardPoll()), SCAN_UP);
}

TEST(InputLog, AReplayFeedsTheKeptKeysUpToATimeAndTheRestGo) {
  startTestMachine();
  InputLog log;
  const uint8_t codes[] = {0x1E, 0x30, 0x2E};
  // Each key has a millisecond step to itself, so the three times lie well apart and a replay can
  // be stopped between them.
  for (uint64_t i = 0; i < 3; ++i) {
    log.push(codes[i], 0, true);
    log.deliver(i * MS, (i + 1) * MS);
  }
  ASSERT_EQ(log.keys().size(), 3u);
  startTestMachine(); // a fresh program
  log.rewind();
  uint64_t next = 0;
  ASSERT_TRUE(log.nextPress(next));
  EXPECT_EQ(next, log.keys()[0].atNs);
  // The time given is included: the second key lies exactly on it and is fed along with the first.
  log.replayTo(log.keys()[1].atNs);
  EXPECT_EQ(keyScanCode(keyboardPoll()), 0x1E);
  EXPECT_EQ(keyScanCode(keyboardPoll()), 0x30);
  EXPECT_EQ(keyboardPoll(), KEY_NONE);
  // The next press is now the first one not yet replayed, the third key.
  ASSERT_TRUE(log.nextPress(next));
  EXPECT_EQ(next, log.keys()[2].atNs);
  log.push(0x10, 'q', true); // pressed while the replay ran: left behind
  // Both the third key, kept but not replayed, and the new 'q', still waiting, are dropped. Only
  // the two replayed keys remain, so no press is left to come.
  log.keepReplayed();
  EXPECT_EQ(log.keys().size(), 2u);
  EXPECT_FALSE(log.waiting());
  EXPECT_FALSE(log.nextPress(next));
}

// Digits below a microsecond are cut off, not rounded: 1999 ns gives 0.000001, and 120123456789 ns
// loses its last 789.
TEST(KeyList, SecondsAreWholeMicrosecondsWithoutTrailingZeros) {
  const struct {
    uint64_t ns;
    const char* text;
  } cases[] = {{0, "0"},
               {1 * US, "0.000001"},
               {1999, "0.000001"},
               {500 * MS, "0.5"},
               {1000 * MS, "1"},
               {61 * 1000 * MS + 250 * US, "61.00025"},
               {120123456789ULL, "120.123456"}};
  for (const auto& c : cases)
    EXPECT_EQ(keySeconds(c.ns), c.text) << c.ns;
}

// What the log writes, the runner reads back as the same key changes.
TEST(KeyList, TheWrittenListIsTheRunnersForTheSameKeys) {
  const std::vector<LoggedKey> keys = {
      {500 * MS, SCAN_PAGE_DOWN, 0, true},    {600 * MS, SCAN_PAGE_DOWN, 0, false},
      {2 * 1000 * MS, SCAN_DOWN, 0, true},    {2500 * MS, SCAN_DOWN, 0, true},          // typematic
      {2700 * MS, SCAN_DOWN, 0, false},       {3 * 1000 * MS, 0x1E, 'A', true},         // shifted
      {3 * 1000 * MS + US, 0x1E, 'A', false}, {4 * 1000 * MS, SCAN_ESCAPE, 0x1B, true}, // held
  };
  // Each press becomes one line, its start and how long it is held. Both Down presses last until
  // the one release at 2.7 s, hence 0.7 and 0.2. Escape has no release, so it is held to a
  // microsecond past the end at 9 s. The key 0x1E is written by its scan code and its character in
  // hex, 41 for 'A'.
  const std::string text = keyListText(keys, 9 * 1000 * MS, {"a jump", "another"});
  EXPECT_EQ(text, "# a jump\n# another\n"
                  "pgdn@0.5:0.1\n"
                  "down@2:0.7\n"
                  "down@2.5:0.2\n"
                  "x1e.41@3:0.000001\n"
                  "esc@4:5.000001\n");
  TempFolder folder;
  folder.write("keys.txt", text);
  RunnerOptions options;
  std::string error;
  // The @ makes the runner read the list from the named file instead of from the argument itself.
  ASSERT_TRUE(parseRunnerOptions({"--keys", "@" + folder.file("keys.txt")}, options, error))
      << error;
  const std::vector<ScriptedKey>& got = options.host.keys;
  ASSERT_EQ(got.size(), 5u);
  const uint64_t pressUs[] = {500000, 2000000, 2500000, 3000000, 4000000};
  // Release times are checked as start plus hold, so the two Down presses must end together:
  // 2000000 + 700000 and 2500000 + 200000 are both 2700000.
  const uint64_t releaseUs[] = {600000, 2700000, 2700000, 3000001, 9000001};
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].atUs, pressUs[i]) << i;
    EXPECT_EQ(got[i].atUs + got[i].holdUs, releaseUs[i]) << i;
  }
  EXPECT_EQ(got[3].scanCode, 0x1E);
  EXPECT_EQ(got[3].ascii, 'A');
}

} // namespace
