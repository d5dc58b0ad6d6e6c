// SPDX-License-Identifier: GPL-2.0-or-later
// The window's presentation schedule against a display that shows a handed
// over picture at its next refresh and holds the next present until then
// (vsync): on a 60 Hz screen the 70 Hz show, and a show that changes its
// picture at uneven times, have every picture on the screen at most one
// refresh late; without vsync no two presents come closer than the VGA's
// refresh. A schedule, not a timing: the clock is the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/viewer/present_schedule.h"

namespace {

constexpr uint64_t SECOND = 1000000000ULL;
constexpr uint64_t COMPOSE_NS = 1500000; // drawing the picture before it is handed over

struct Display {
  uint64_t period;
  uint64_t phase;
  uint64_t pending = 0; // the refresh the last picture handed over shows at; 0: none

  // The first refresh after t.
  uint64_t after(uint64_t t) const {
    return t < phase ? phase : phase + ((t - phase) / period + 1) * period;
  }
  // Hands a picture over at t; returns when the present returns.
  uint64_t present(uint64_t t, uint64_t& shownAt) {
    const uint64_t returned = std::max(t, pending);
    shownAt = after(returned);
    pending = shownAt;
    return returned;
  }
};

struct Presentation {
  std::vector<int> lateness; // in refreshes, one for each picture
  int presents = 0;
  int waits = 0;
  uint64_t longestWait = 0;
};

// The window: wakes when the show finishes a picture and when the schedule
// lets it present, and presents the newest picture it has.
Presentation play(const std::vector<uint64_t>& finished, uint64_t truePeriod,
                  uint64_t scheduledPeriod) {
  Display display{truePeriod, 3100000};
  PresentSchedule schedule(scheduledPeriod);
  Presentation run;
  std::vector<std::pair<uint64_t, size_t>> shows; // (refresh, newest picture in it)
  // The window's first presents place the refreshes: the second waits.
  uint64_t shown = 0;
  for (int i = 0; i < 2; ++i) {
    const uint64_t returned = display.present(0, shown);
    schedule.presented(0, returned);
  }
  uint64_t now = 0;
  size_t next = 0;     // the next picture to be finished
  long newest = -1;    // the newest finished
  long presented = -1; // the newest on its way to the screen
  while (next < finished.size() || newest > presented) {
    uint64_t wake = next < finished.size() ? finished[next] : UINT64_MAX;
    if (newest > presented)
      wake = std::min(wake, std::max(schedule.nextNs(), now));
    now = std::max(now, wake);
    while (next < finished.size() && finished[next] <= now)
      newest = static_cast<long>(next++);
    if (newest <= presented || !schedule.due(now))
      continue;
    const uint64_t called = now + COMPOSE_NS;
    const uint64_t returned = display.present(called, shown);
    if (returned > called) {
      ++run.waits;
      run.longestWait = std::max(run.longestWait, returned - called);
    }
    schedule.presented(called, returned);
    shows.emplace_back(shown, static_cast<size_t>(newest));
    presented = newest;
    ++run.presents;
    now = returned;
  }
  for (size_t i = 0; i < finished.size(); ++i) {
    const uint64_t earliest = display.after(finished[i] + COMPOSE_NS - 1);
    uint64_t on = UINT64_MAX;
    for (const auto& [at, picture] : shows)
      if (picture >= i)
        on = std::min(on, at);
    run.lateness.push_back(static_cast<int>((on - earliest + truePeriod / 2) / truePeriod));
  }
  return run;
}

// The VGA's 70 pictures a second for 20 s.
std::vector<uint64_t> seventyHertz() {
  std::vector<uint64_t> t;
  for (uint64_t i = 1; i <= 1400; ++i)
    t.push_back(SECOND / 10 + i * SECOND / 70);
  return t;
}

// The show's own rhythm: fade steps of a VGA refresh, 60 ms ticks of the
// fly-through, bursts and pauses.
std::vector<uint64_t> showsRhythm() {
  const uint64_t steps[] = {SECOND / 70, 60000000, SECOND / 70, 1000000, 30000000,
                            SECOND / 70, 60000000, 250000000,   2000000, 16000000};
  std::vector<uint64_t> t;
  uint64_t at = SECOND / 10;
  for (int i = 0; i < 1500; ++i) {
    at += steps[(i * 7 + i / 10) % 10];
    t.push_back(at);
  }
  return t;
}

TEST(PresentSchedule, AtSixtyHertzEveryPictureIsOnTheScreenAtMostOneRefreshLate) {
  const struct {
    const char* what;
    uint64_t truePeriod;
    std::vector<uint64_t> pictures;
  } table[] = {
      {"70 Hz show, 60 Hz screen", SECOND / 60, seventyHertz()},
      {"70 Hz show, 59.94 Hz screen", SECOND * 1001 / 60000, seventyHertz()},
      {"70 Hz show, 60.05 Hz screen", SECOND * 100 / 6005, seventyHertz()},
      {"the show's rhythm, 60 Hz screen", SECOND / 60, showsRhythm()},
      {"the show's rhythm, 59.94 Hz screen", SECOND * 1001 / 60000, showsRhythm()},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.what);
    // The screen's rate as SDL reports it: whole hertz.
    const Presentation run = play(row.pictures, row.truePeriod, SECOND / 60);
    ASSERT_EQ(run.lateness.size(), row.pictures.size());
    EXPECT_LE(*std::max_element(run.lateness.begin(), run.lateness.end()), 1);
    // A present waits for a refresh only while the schedule learns where
    // the refreshes are, and never long.
    EXPECT_LE(run.waits, 300);
    EXPECT_LE(run.longestWait, SECOND / 1000);
  }
  // 70 pictures a second on 60 refreshes: at most 60 of them presented.
  const Presentation run = play(seventyHertz(), SECOND / 60, SECOND / 60);
  EXPECT_LE(run.presents, 20 * 60 + 2);
  EXPECT_GE(run.presents, 20 * 60 - 2) << "a refresh went by without the newest picture";
}

TEST(PresentSchedule, OnAFasterScreenEveryPictureShowsAtTheNextRefresh) {
  for (const uint64_t hz : {75ULL, 120ULL, 144ULL}) {
    const Presentation run = play(seventyHertz(), SECOND / hz, SECOND / hz);
    EXPECT_EQ(*std::max_element(run.lateness.begin(), run.lateness.end()), 0) << hz;
    EXPECT_EQ(run.presents, 1400) << hz;
  }
}

TEST(PresentSchedule, WithoutVsyncPresentsAreAVgaRefreshApart) {
  PresentSchedule schedule;
  EXPECT_FALSE(schedule.inStep());
  EXPECT_TRUE(schedule.due(0));
  schedule.presented(1000, 3000000);
  EXPECT_FALSE(schedule.due(1000 + PresentSchedule::VGA_REFRESH_NS - 1));
  EXPECT_TRUE(schedule.due(1000 + PresentSchedule::VGA_REFRESH_NS));
}

} // namespace
