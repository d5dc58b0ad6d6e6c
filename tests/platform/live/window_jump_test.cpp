// SPDX-License-Identifier: GPL-2.0-or-later
// Jumps in the window, the whole show played on SDL's dummy drivers: from
// every jump on the live trace is the runner's for the keys the window wrote
// (--keys-out); --part and --at start at their moment; F5 after the end and
// --loop play it again without the dialog; a jump in the dialog is refused;
// pause, volume and F10 carry across jumps; the music keeps its place.
#include <gtest/gtest.h>

#include <SDL.h>
#include <stdio_ext.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/live/window_host.h"
#include "platform/live/window_host_probe.h"
#include "platform/live/window_test_fixture.h"
#include "platform/pc/machine.h"
#include "platform/pc/pc.h"
#include "shell/program_entry.h"
#include "shell/show_parts.h"
#include "support/test_machine.h"

namespace {

constexpr uint64_t MS = 1000000;

void tap(SDL_Scancode scancode) {
  LiveHostTest::pushKey(SDL_KEYDOWN, scancode);
  LiveHostTest::pushKey(SDL_KEYUP, scancode);
}

// Escape down, and held: the stage that polls it next sees it.
void holdEscape() {
  LiveHostTest::pushKey(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
}

// What the test does at the live waits: each step once its condition holds.
struct Step {
  std::function<bool(uint64_t showNs)> when;
  std::function<void()> what;
};
std::vector<Step> script;
size_t nextStep = 0;
int holdTurns = 0;
std::function<void()> onHold;

bool holding = false;

void atWait(uint64_t showNs) {
  holding = false;
  if (nextStep < script.size() && script[nextStep].when(showNs))
    script[nextStep++].what();
}

// The first hold does onHold; every later one ends with a key.
void atHold() {
  if (holding)
    return;
  holding = true;
  if (++holdTurns == 1 && onHold)
    onHold();
  else if (holdTurns > 1)
    tap(SDL_SCANCODE_SPACE);
}

int part() {
  return windowHostJumps().part();
}
uint64_t partStart() {
  return windowHostJumps().partStartNs(part());
}
// The part playing has played for ms of the show's time.
std::function<bool(uint64_t)> into(int wanted, uint64_t ms) {
  return [wanted, ms](uint64_t now) { return part() == wanted && now >= partStart() + ms * MS; };
}

using Fields = std::vector<std::string>;

// The trace's lines, their first six fields (the runner's line).
std::vector<std::string> runnerFields(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string word, kept;
    for (int i = 0; i < 6 && words >> word; ++i)
      kept += (i ? " " : "") + word;
    lines.push_back(kept);
  }
  return lines;
}

class WindowJumpTest : public testing::Test {
protected:
  void SetUp() override {
    if (!showDataPresent())
      GTEST_SKIP() << "the show's data is not in " << ZEBRANIUM_DATA_DIR;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("ZEBRANIUM_PACE");
    setenv("ZEBRANIUM_TRACE", folder_.file("live.trace").c_str(), 1);
    script.clear();
    nextStep = 0;
    holdTurns = 0;
    holding = false;
    onHold = [] { tap(SDL_SCANCODE_SPACE); };
  }
  void TearDown() override { unsetenv("ZEBRANIUM_TRACE"); }

  // The whole program in the window as its entry plays it, from the sound
  // setup's keys on; the status it ends with.
  int play(WindowStart start, const std::vector<SDL_Scancode>& setup) {
    start.parts.assign(std::begin(SHOW_PARTS), std::end(SHOW_PARTS));
    start.keysOut = folder_.file("keys.txt");
    char name[] = "zebranium";
    char* argv[] = {name, nullptr};
    EXPECT_TRUE(startWindowHost(1, argv, start));
    windowHostSetWaitObserver(atWait);
    windowHostSetHoldObserver(atHold);
    for (SDL_Scancode key : setup)
      tap(key);
    ChangeFolder data(ZEBRANIUM_DATA_DIR);
    for (;;) {
      const int status = runProgram() & 0xFF;
      if (!windowHostRunsAgain(status)) {
        finishHost(status);
        releaseRunMemory(); // the next play in this process starts afresh too
        return status;
      }
      releaseRunMemory();
    }
  }

  std::vector<std::string> liveLines() const {
    return runnerFields(readFileText(folder_.file("live.trace")));
  }

  // The runner's trace for the keys the window wrote.
  std::vector<std::string> runnerLines() const {
    const ProgramRun run = runProgramOfBuild(
        "zebranium-render", {"--data", ZEBRANIUM_DATA_DIR, "--keys", "@" + folder_.file("keys.txt"),
                             "--trace", folder_.file("runner.trace")});
    EXPECT_EQ(run.status, 0) << run.err;
    return runnerFields(readFileText(folder_.file("runner.trace")));
  }

  // Every live line is the runner's, in runs of consecutive lines that start
  // where a jump went: the number of such runs.
  static int runsOfRunnerLines(const std::vector<std::string>& live,
                               const std::vector<std::string>& runner) {
    int runs = 0;
    size_t at = runner.size();
    for (size_t i = 0; i < live.size(); ++i) {
      if (at < runner.size() && runner[at] == live[i]) {
        ++at;
        continue;
      }
      // A jump: the line must be one of the runner's.
      size_t found = 0;
      while (found < runner.size() && runner[found] != live[i])
        ++found;
      EXPECT_LT(found, runner.size())
          << "live line " << i << " is none of the runner's: " << live[i];
      if (found == runner.size())
        return -1;
      at = found + 1;
      ++runs;
    }
    return runs;
  }

  TempFolder folder_;
};

constexpr std::initializer_list<SDL_Scancode> NO_SOUND = {SDL_SCANCODE_PAGEDOWN,
                                                          SDL_SCANCODE_RETURN};
constexpr std::initializer_list<SDL_Scancode> AUTODETECT = {SDL_SCANCODE_PAGEUP,
                                                            SDL_SCANCODE_RETURN};

TEST_F(WindowJumpTest, FromEveryJumpOnTheTraceIsTheRunnersForTheKeysWritten) {
  const int title = 1, sprites = 2, fly = 3, credits = 5;
  script = {
      {into(0, 0), [] { tap(SDL_SCANCODE_F6); }},
      // A key the show sees, kept by every jump after it.
      {into(title, 300), [] { tap(SDL_SCANCODE_A); }},
      {into(title, 600), [] { tap(SDL_SCANCODE_F6); }},
      {into(sprites, 1500),
       [] {
         EXPECT_NE(windowHostTitle().find("ZeBRaNiUM - Sprite sequence - F5/F6 parts"),
                   std::string::npos)
             << windowHostTitle();
         tap(SDL_SCANCODE_F5);
       }},
      // Back at the sprite sequence's start: a key that the next jump back
      // leaves behind, then on.
      {into(sprites, 300), [] { tap(SDL_SCANCODE_B); }},
      {into(sprites, 600), [] { tap(SDL_SCANCODE_F6); }},
      // Twice within a second: back past the fly-through's start.
      {into(fly, 900),
       [] {
         tap(SDL_SCANCODE_F5);
         tap(SDL_SCANCODE_F5);
       }},
      {into(sprites, 200), [] { tap(SDL_SCANCODE_F6); }},
      {into(fly, 200), [] { tap(SDL_SCANCODE_F6); }},
      // The closing picture to its end, fast.
      {into(fly + 1, 100), [] { LiveHostTest::pushKey(SDL_KEYDOWN, SDL_SCANCODE_F10); }},
  };
  EXPECT_EQ(play({}, AUTODETECT), 0);
  EXPECT_EQ(nextStep, script.size()) << "the script stopped at its step " << nextStep;
  EXPECT_EQ(part(), credits);
  // The two F5s in a row make one jump.
  EXPECT_EQ(windowHostJumpTimes().count, 7u);
  const std::string keys = readFileText(folder_.file("keys.txt"));
  EXPECT_NE(keys.find("\npgup@"), std::string::npos) << keys;
  EXPECT_NE(keys.find("\na@"), std::string::npos) << keys;
  EXPECT_EQ(keys.find("\nb@"), std::string::npos) << keys;
  EXPECT_NE(keys.find("# at "), std::string::npos) << keys;
  const std::vector<std::string> live = liveLines();
  const std::vector<std::string> runner = runnerLines();
  ASSERT_GT(live.size(), 100u);
  // A run from the start and one from each jump.
  EXPECT_EQ(runsOfRunnerLines(live, runner), 8);
  // The show's last line, its credits, is the runner's last.
  EXPECT_EQ(live.back(), runner.back());
}

// The live run's lines from where it started on are the runner's from the
// first of its lines at or after that time.
void expectRunnersLinesFrom(uint64_t startNs, const std::vector<std::string>& live,
                            const std::vector<std::string>& runner) {
  size_t at = 0;
  while (at < runner.size() &&
         std::stoull(runner[at].substr(0, runner[at].find(' '))) < startNs / MS)
    ++at;
  ASSERT_FALSE(live.empty());
  ASSERT_LE(at + live.size(), runner.size());
  for (size_t i = 0; i < live.size(); ++i)
    ASSERT_EQ(live[i], runner[at + i]) << "line " << i << " of the live run";
}

// Where each part starts: --part NAME and --at its moment start the window
// there after the sound setup, the live show going on as the runner's does.
class WindowStartTest : public WindowJumpTest, public testing::WithParamInterface<int> {};

TEST_P(WindowStartTest, PartAndAtStartThereAfterTheSoundSetup) {
  const int wanted = GetParam();
  // Escape at the first wait seen: the run ends at the stage's next poll.
  script = {{[](uint64_t) { return true; }, [] { holdEscape(); }}};
  WindowStart byName;
  byName.startPart = wanted;
  EXPECT_EQ(play(byName, NO_SOUND), 0);
  const uint64_t setupEnd = windowHostJumps().setupEndNs();
  const uint64_t start = windowHostJumps().partStartNs(wanted);
  ASSERT_NE(start, JumpTarget::NO_TIME);
  EXPECT_EQ(windowHostJumps().part(), wanted);
  std::vector<std::string> live = liveLines();
  std::vector<std::string> runner = runnerLines();
  expectRunnersLinesFrom(start, live, runner);
  const std::vector<std::string> byNameLines = live;

  script = {{[](uint64_t) { return true; }, [] { holdEscape(); }}};
  nextStep = 0;
  holdTurns = 0;
  holding = false;
  WindowStart byMoment;
  byMoment.startSeconds = static_cast<double>(start - setupEnd) / 1e9;
  EXPECT_EQ(play(byMoment, NO_SOUND), 0);
  EXPECT_EQ(windowHostJumps().part(), wanted);
  live = liveLines();
  runner = runnerLines();
  expectRunnersLinesFrom(start, live, runner);
  EXPECT_EQ(live.front(), byNameLines.front());
}

INSTANTIATE_TEST_SUITE_P(Parts, WindowStartTest, testing::Range(1, 5),
                         [](const testing::TestParamInfo<int>& p) {
                           std::string name = SHOW_PARTS[p.param];
                           name.erase(std::remove_if(name.begin(), name.end(),
                                                     [](char c) { return !std::isalnum(c); }),
                                      name.end());
                           return name;
                         });

// The credits have no wait: the window holds them at once.
TEST_F(WindowJumpTest, PartCreditsHoldsTheCreditsPage) {
  WindowStart credits;
  credits.startPart = 5;
  onHold = [] {
    EXPECT_EQ(textRow(6).substr(19, 8), "Tarnwick");
    // Under ctest standard output is a pipe: the credits' lines are out
    // while the screen is held, not kept in its buffer until the exit.
    EXPECT_EQ(__fpending(stdout), 0u);
    tap(SDL_SCANCODE_SPACE);
  };
  EXPECT_EQ(play(credits, NO_SOUND), 0);
  EXPECT_EQ(holdTurns, 1);
  EXPECT_EQ(windowHostJumps().part(), 5);
}

// F5 on the held screen after the credits plays the show again, the same
// sound choice taken without the dialog: the second round's first line is
// the start-up's first wait, at the time the first round's setup ended.
TEST_F(WindowJumpTest, F5AfterTheEndPlaysAgainWithoutTheDialog) {
  WindowStart credits;
  credits.startPart = 5;
  onHold = [] {
    EXPECT_NE(textRow(18).find("F5 plays the show again"), std::string::npos) << textRow(18);
    tap(SDL_SCANCODE_F5);
  };
  script = {{[](uint64_t) { return true; }, [] { holdEscape(); }}};
  EXPECT_EQ(play(credits, NO_SOUND), 0);
  EXPECT_EQ(nextStep, 1u) << "the second round saw no wait";
  const std::vector<std::string> live = liveLines();
  ASSERT_FALSE(live.empty());
  EXPECT_EQ(live.front().substr(0, live.front().find(' ')),
            std::to_string(windowHostJumps().setupEndNs() / MS));
  EXPECT_NE(live.front().find(" delay 10 03 "), std::string::npos) << live.front();
  expectRunnersLinesFrom(windowHostJumps().setupEndNs(), live, runnerLines());
  // The round the keys tell: the sound choice, then its Escape.
  const std::string keys = readFileText(folder_.file("keys.txt"));
  EXPECT_NE(keys.find("\npgdn@"), std::string::npos) << keys;
  EXPECT_NE(keys.find("\nesc@"), std::string::npos) << keys;
}

// After the farewell that an Escape brings, F5 on the held screen plays the
// show again without the dialog too: the second round's own Escape then ends
// the program.
TEST_F(WindowJumpTest, F5AfterTheFarewellPlaysAgainWithoutTheDialog) {
  const int title = 1;
  script = {{into(title, 300), [] { holdEscape(); }}, {into(title, 300), [] { holdEscape(); }}};
  onHold = [] { tap(SDL_SCANCODE_F5); };
  EXPECT_EQ(play({}, NO_SOUND), 0);
  EXPECT_EQ(nextStep, 2u) << "no second round";
  EXPECT_EQ(holdTurns, 2) << "the second round's farewell was not held";
  EXPECT_EQ(windowHostJumps().part(), title);
  // Each round's lines are the runner's for the keys of the last.
  EXPECT_EQ(runsOfRunnerLines(liveLines(), runnerLines()), 2);
  // The round last lived: the sound choice, then its Escape.
  const std::string keys = readFileText(folder_.file("keys.txt"));
  EXPECT_NE(keys.find("\npgdn@"), std::string::npos) << keys;
  EXPECT_NE(keys.find("\nesc@"), std::string::npos) << keys;
}

// --loop: after the credits (held a while) the show starts its second round,
// without the dialog; an Escape in it ends the program.
TEST_F(WindowJumpTest, LoopStartsTheSecondRoundAfterTheCredits) {
  WindowStart loop;
  loop.startPart = 5;
  loop.loop = true;
  script = {{[](uint64_t) { return true; }, [] { holdEscape(); }}};
  onHold = [] { EXPECT_NE(textRow(18).find("Again in 5 s"), std::string::npos) << textRow(18); };
  EXPECT_EQ(play(loop, NO_SOUND), 0);
  EXPECT_EQ(nextStep, 1u) << "no second round";
  EXPECT_EQ(holdTurns, 2) << "the second round's end was not held";
  EXPECT_EQ(windowHostJumps().part(), 1) << "the Escape in the title pictures ended it";
}

// In the dialog nothing is recorded yet: F5 and F6 are refused with a notice,
// and the dialog goes on.
TEST_F(WindowJumpTest, AJumpDuringTheDialogIsRefused) {
  std::string title;
  script = {{[](uint64_t) { return true; },
             [&title] {
               title = windowHostTitle();
               holdEscape();
             }}};
  EXPECT_EQ(
      play({}, {SDL_SCANCODE_F5, SDL_SCANCODE_F6, SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_RETURN}), 0);
  EXPECT_NE(title.find("no jump during the sound setup: nothing is recorded yet"),
            std::string::npos)
      << title;
  EXPECT_EQ(windowHostJumpTimes().count, 0u);
  const std::string keys = readFileText(folder_.file("keys.txt"));
  EXPECT_EQ(keys.rfind("pgdn@", 0), 0u) << keys;
}

// The viewer's controls are the window's, not the program's: a jump on made
// while paused arrives paused, a jump back made with F10 held goes on fast,
// and the volume set before either is the one the music plays at after both.
TEST_F(WindowJumpTest, PauseVolumeAndFastForwardCarryAcrossAJump) {
  const int title = 1, sprites = 2;
  double quieter = 0, fastGain = -1, afterGain = -1;
  bool pausedThere = false;
  std::string pausedTitle;
  script = {
      {into(title, 300),
       [] {
         tap(SDL_SCANCODE_F7);
         tap(SDL_SCANCODE_F9);
         tap(SDL_SCANCODE_F6);
       }},
      // The first wait of the sprite sequence, before F9 lets it go on.
      {[sprites](uint64_t) { return part() == sprites; },
       [&] {
         pausedThere = windowHostPaused();
         pausedTitle = windowHostTitle();
         quieter = windowHostSoundGain();
         tap(SDL_SCANCODE_F9);
       }},
      {into(sprites, 500),
       [] {
         LiveHostTest::pushKey(SDL_KEYDOWN, SDL_SCANCODE_F10);
         tap(SDL_SCANCODE_F5);
       }},
      {[sprites](uint64_t) { return part() == sprites && windowHostJumpTimes().count == 2; },
       [&fastGain] {
         fastGain = windowHostSoundGain();
         LiveHostTest::pushKey(SDL_KEYUP, SDL_SCANCODE_F10);
       }},
      {into(sprites, 2500),
       [&afterGain] {
         afterGain = windowHostSoundGain();
         holdEscape();
       }},
  };
  EXPECT_EQ(play({}, AUTODETECT), 0);
  ASSERT_EQ(nextStep, script.size()) << "the script stopped at its step " << nextStep;
  EXPECT_TRUE(pausedThere);
  EXPECT_NE(pausedTitle.find("Sprite sequence"), std::string::npos) << pausedTitle;
  EXPECT_GT(quieter, 0.0);
  EXPECT_LT(quieter, 1.0);
  EXPECT_EQ(fastGain, 0.0) << "F10 held through the jump back no longer ran fast";
  EXPECT_EQ(afterGain, quieter);
  // From the start, from the jump on and from the jump back: the runner's.
  EXPECT_EQ(runsOfRunnerLines(liveLines(), runnerLines()), 3);
}

// The show's time less the music's position, for each live line while the
// music plays: when the music started, plus what the device holds ahead.
std::vector<long> musicOffsets(const std::string& trace) {
  std::vector<long> offsets;
  std::istringstream in(trace);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<std::string> fields;
    std::string word;
    while (words >> word)
      fields.push_back(word);
    if (fields.size() == 8 && fields[7] != "-")
      offsets.push_back(std::stol(fields[0]) - std::stol(fields[7]));
  }
  return offsets;
}

long median(std::vector<long> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// After a jump into the ripple the music is where the show is: its place
// against the show's time is what a run that played into the music live
// has. Both runs are on the real clock, whose sound thread a loaded machine
// starves for a while: the bounds take that, and still catch music started
// anywhere else (seconds off); the frames taken to the sample are
// ReplaySound's tests'.
TEST_F(WindowJumpTest, AfterAJumpIntoTheRippleTheMusicIsWhereTheShowIs) {
  const int sprites = 2;
  script = {{into(sprites, 4000), [] { holdEscape(); }}};
  WindowStart live;
  live.startPart = sprites;
  EXPECT_EQ(play(live, AUTODETECT), 0);
  const uint64_t spritesAt =
      windowHostJumps().partStartNs(sprites) - windowHostJumps().setupEndNs();
  const std::vector<long> played = musicOffsets(readFileText(folder_.file("live.trace")));
  ASSERT_GT(played.size(), 20u) << "the music never played";

  script = {{into(sprites, 4000), [] { holdEscape(); }}};
  nextStep = 0;
  holdTurns = 0;
  holding = false;
  WindowStart jumped;
  jumped.startSeconds = static_cast<double>(spritesAt) / 1e9 + 3.0; // a second into the music
  EXPECT_EQ(play(jumped, AUTODETECT), 0);
  const std::vector<long> after = musicOffsets(readFileText(folder_.file("live.trace")));
  ASSERT_GT(after.size(), 10u) << "no music after the jump";
  const long offset = median(after) - median(played);
  std::printf("music offset after the jump: %ld ms against the live run (medians %ld and %ld ms)\n",
              offset, median(after), median(played));
  EXPECT_LE(std::labs(offset), 250);
  for (long o : after)
    EXPECT_LE(std::labs(o - median(after)), 300) << "the music strayed after the jump";
}

} // namespace
