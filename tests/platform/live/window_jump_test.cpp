// SPDX-License-Identifier: GPL-2.0-or-later
// Jumps in the window, the whole show played on SDL's dummy drivers: from
// every jump on the live trace is the runner's for the keys the window wrote
// (--keys-out); --part and --at start at their moment; F5 after the end and
// --loop play it again without the dialog; a jump in the dialog is refused.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/live/window_host.h"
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

// What the test does at the live waits: each step once its condition holds.
struct Step {
  std::function<bool(uint64_t showNs)> when;
  std::function<void()> what;
};
std::vector<Step> script;
size_t nextStep = 0;
int holdTurns = 0;
std::function<void()> onHold;

void atWait(uint64_t showNs) {
  if (nextStep < script.size() && script[nextStep].when(showNs))
    script[nextStep++].what();
}

void atHold() {
  if (++holdTurns == 1 && onHold)
    onHold();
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
      {into(sprites, 1500), [] { tap(SDL_SCANCODE_F5); }},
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

} // namespace
