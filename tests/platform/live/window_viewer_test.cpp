// SPDX-License-Identifier: GPL-2.0-or-later
// The viewer's keys of the window host (pause, fast, volume, screenshots),
// which the program never sees; the last screen held at every ending but a
// closed window; presents only of pictures that changed.
#include <gtest/gtest.h>

#include <SDL.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/live/window_host_probe.h"
#include "platform/live/window_test_fixture.h"
#include "platform/pc/console_font.h"
#include "platform/pc/machine.h"
#include "platform/pc/pc.h"
#include "platform/viewer/notice_bar.h"
#include "platform/viewer/period_timeline.h"
#include "platform/viewer/picture_geometry.h"
#include "platform/viewer/viewer_keys.h"
#include "support/png_reading.h"
#include "support/test_machine.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void tap(SDL_Scancode scancode) {
  LiveHostTest::pushKey(SDL_KEYDOWN, scancode);
  LiveHostTest::pushKey(SDL_KEYUP, scancode);
}

TEST_F(LiveHostTest, TheViewersKeysNeverReachTheProgram) {
  push(SDL_KEYDOWN, SDL_SCANCODE_A);
  pump();
  ASSERT_EQ(portIn(PORT_KEYBOARD_DATA), 0x1E);
  // Pause twice in a row (F9, then the Pause key) leaves the show running.
  const std::vector<std::vector<SDL_Scancode>> groups = {
      {SDL_SCANCODE_F5, SDL_SCANCODE_F6},    {SDL_SCANCODE_F7},  {SDL_SCANCODE_F8},
      {SDL_SCANCODE_F9, SDL_SCANCODE_PAUSE}, {SDL_SCANCODE_F10}, {SDL_SCANCODE_F12}};
  for (const auto& group : groups) {
    for (SDL_Scancode key : group)
      tap(key);
    pump();
    EXPECT_EQ(portIn(PORT_KEYBOARD_DATA), 0x1E) << SDL_GetScancodeName(group[0]);
    EXPECT_EQ(machineKeyboardLatch(), 0x1E) << SDL_GetScancodeName(group[0]);
  }
  EXPECT_EQ(keyboardPoll(), (0x1E << 8) | 'a');
  EXPECT_EQ(keyboardPoll(), KEY_NONE);
}

// A key pressed while paused is dropped: after the pause the dialog's
// highlight is where it was.
TEST_F(LiveHostTest, KeysPressedWhilePausedAreDropped) {
  tap(SDL_SCANCODE_F9);
  tap(SDL_SCANCODE_DOWN);
  tap(SDL_SCANCODE_ESCAPE);
  tap(SDL_SCANCODE_PAUSE);
  pump();
  EXPECT_EQ(keyboardPoll(), KEY_NONE) << "a press made while paused reached the key buffer";
  EXPECT_NE(machineKeyboardLatch(), SCAN_ESCAPE) << "Escape pressed while paused was seen";
  tap(SDL_SCANCODE_DOWN);
  pump();
  EXPECT_EQ(keyScanCode(keyboardPoll()), SCAN_DOWN) << "after the pause keys reach it again";
}

TEST_F(LiveHostTest, TheTitleNamesTheKeysAndShowsTheVolumeInSteps) {
  for (const char* key : {"F7", "F8", "M", "F9", "F10", "F11", "F12", "Alt+Enter"})
    EXPECT_NE(windowHostTitle().find(key), std::string::npos) << key << ": " << windowHostTitle();
  struct Step {
    SDL_Scancode key;
    int presses;
    const char* shown;
  };
  const Step steps[] = {
      {SDL_SCANCODE_F7, 1, "volume -3 dB"},  {SDL_SCANCODE_F7, 3, "volume -12 dB"},
      {SDL_SCANCODE_F8, 2, "volume -6 dB"},  {SDL_SCANCODE_M, 1, "muted"},
      {SDL_SCANCODE_M, 1, "volume -6 dB"},   {SDL_SCANCODE_F7, 20, "volume off"},
      {SDL_SCANCODE_F8, 1, "volume -45 dB"}, {SDL_SCANCODE_F8, 20, "volume 0 dB"}};
  for (const Step& step : steps) {
    for (int i = 0; i < step.presses; ++i)
      tap(step.key);
    pump();
    EXPECT_NE(windowHostTitle().find(step.shown), std::string::npos)
        << step.shown << ": " << windowHostTitle();
  }
  // For a moment only: then the keys again. The notice's own length is the
  // viewer's (ViewerKeys); here the window takes its end as it comes.
  // A wait of 30 ms after 20 ms of catching up: the window idles 10 ms.
  windowHostPassRealTime(ViewerState::NOTICE_NS - 100 * 1000000ULL);
  clockDelayMs(30);
  EXPECT_NE(windowHostTitle().find("volume 0 dB"), std::string::npos) << windowHostTitle();
  windowHostPassRealTime(300 * 1000000ULL);
  clockDelayMs(30);
  EXPECT_EQ(windowHostTitle().find("volume 0 dB"), std::string::npos) << windowHostTitle();
  EXPECT_NE(windowHostTitle().find("F9"), std::string::npos) << windowHostTitle();
}

// zebranium-fly shows its flight's status in the title this way.
TEST_F(LiveHostTest, AProgramsTitleStandsUntilTheHostsStatusTakesItsPlace) {
  windowHostSetTitle("zebranium-fly: tick 3, marks 0");
  pump();
  EXPECT_EQ(windowHostTitle(), "zebranium-fly: tick 3, marks 0");
  tap(SDL_SCANCODE_F9);
  pump();
  EXPECT_EQ(windowHostTitle().find("zebranium-fly"), std::string::npos) << windowHostTitle();
  tap(SDL_SCANCODE_F9);
  pump();
}

struct Pulls {
  std::atomic<int> count{0};
};

void countPull(void* user, int16_t* out, int frames) {
  for (int i = 0; i < frames * 2; ++i)
    out[i] = 1000;
  static_cast<Pulls*>(user)->count++;
}

bool waitForPulls(const Pulls& pulls, int beyond) {
  for (int i = 0; i < 5000 && pulls.count <= beyond; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return pulls.count > beyond;
}

TEST_F(LiveHostTest, PauseStopsTheClockAndTheSoundAndAWaitLastsThePauseLonger) {
  ASSERT_TRUE(audioAvailable());
  Pulls pulls;
  ASSERT_TRUE(audioOpen(22050, 2, countPull, &pulls));
  audioStart();
  ASSERT_TRUE(waitForPulls(pulls, 0));

  tap(SDL_SCANCODE_F9);
  pump();
  EXPECT_NE(windowHostTitle().find("paused"), std::string::npos) << windowHostTitle();
  std::atomic<int> pullsEarly{-1};
  std::atomic<int> pullsLate{-1};
  std::thread viewer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pullsEarly = pulls.count.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    pullsLate = pulls.count.load();
    tap(SDL_SCANCODE_PAUSE); // the Pause key goes on as F9 does
  });
  const auto start = Clock::now();
  const uint64_t clockAtStart = clockNowUs();
  clockDelayMs(100);
  const double took = msSince(start);
  const uint64_t clockMoved = clockNowUs() - clockAtStart;
  viewer.join();
  // The wait itself (less what the clock had fallen behind before it, which
  // it makes good), after the pause.
  const uint64_t madeGoodUs = PeriodTimeline::CATCH_UP_NS / 1000;
  EXPECT_GE(took, 100 + 400 - 20 - static_cast<double>(madeGoodUs) / 1000);
  EXPECT_GE(clockMoved, 100000u - madeGoodUs);
  EXPECT_LT(clockMoved, 380000u); // the show's clock stood still meanwhile
  EXPECT_EQ(pullsEarly.load(), pullsLate.load()) << "the sound went on while paused";
  EXPECT_TRUE(waitForPulls(pulls, pullsLate)) << "the sound did not go on after the pause";
  EXPECT_EQ(windowHostTitle().find("paused"), std::string::npos) << windowHostTitle();
  audioStop();
  audioClose();
}

void pullSteady(void* user, int16_t* out, int frames) {
  for (int i = 0; i < frames * 2; ++i)
    out[i] = 8000;
  static_cast<Pulls*>(user)->count++;
}

// The sound as played, through SDL's disk driver: two steps of F7 take
// 6 dB off it, M mutes it and brings it back, F10 held silences it, let go
// it comes back at the level chosen.
TEST_F(LiveHostTest, TheVolumeKeysScaleWhatIsPlayedAndF10SilencesIt) {
  const std::string played = (screenshots_ / "played.raw").string();
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", played.c_str(), 1);
  Pulls pulls;
  ASSERT_TRUE(audioOpen(44100, 2, pullSteady, &pulls));
  audioStart();
  auto playFor = [&](int buffers) { ASSERT_TRUE(waitForPulls(pulls, pulls.count + buffers)); };
  auto tapAndPlay = [&](SDL_Scancode key, int times) {
    for (int i = 0; i < times; ++i)
      tap(key);
    pump();
    playFor(3);
  };
  playFor(3);
  tapAndPlay(SDL_SCANCODE_F7, 2);
  tapAndPlay(SDL_SCANCODE_M, 1);
  tapAndPlay(SDL_SCANCODE_M, 1);
  push(SDL_KEYDOWN, SDL_SCANCODE_F10);
  pump();
  playFor(3);
  push(SDL_KEYUP, SDL_SCANCODE_F10);
  pump();
  playFor(3);
  audioStop();
  audioClose();
  unsetenv("SDL_DISKAUDIOFILE");

  std::FILE* file = std::fopen(played.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  std::vector<int16_t> samples(1 << 22);
  samples.resize(std::fread(samples.data(), 2, samples.size(), file));
  std::fclose(file);
  // The levels in the order they were played, each run of samples once:
  // full, 6 dB below it (within a hundredth of a decibel), silence.
  std::vector<int> levels;
  for (int16_t sample : samples) {
    int level = -1;
    if (sample == 8000)
      level = 0;
    else if (std::abs(20.0 * std::log10(sample / 8000.0) + 6.0) < 0.01)
      level = -6;
    else if (sample == 0)
      level = VOLUME_OFF;
    ASSERT_NE(level, -1) << sample;
    if (levels.empty() || levels.back() != level)
      levels.push_back(level);
  }
  // Silence can only come first (the device before its first pull), while
  // muted and while F10 is held.
  if (!levels.empty() && levels.front() == VOLUME_OFF)
    levels.erase(levels.begin());
  EXPECT_EQ(levels, (std::vector<int>{0, -6, VOLUME_OFF, -6, VOLUME_OFF, -6}));
}

TEST_F(LiveHostTest, PauseHoldsABusyProgramAtItsNextPoll) {
  tap(SDL_SCANCODE_F9);
  pump();
  std::thread viewer([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    tap(SDL_SCANCODE_F9);
  });
  const auto start = Clock::now();
  (void)portIn(PORT_KEYBOARD_DATA); // a poll with no wait around it
  const double took = msSince(start);
  viewer.join();
  EXPECT_GE(took, 280);
}

TEST_F(LiveHostTest, F10HeldRunsTheClockEightTimesFasterUntilLetGo) {
  push(SDL_KEYDOWN, SDL_SCANCODE_F10);
  push(SDL_KEYDOWN, SDL_SCANCODE_F10, 0, true); // the key's own repeats change nothing
  pump();
  auto start = Clock::now();
  uint64_t clockAtStart = clockNowUs();
  clockDelayMs(1600);
  double took = msSince(start);
  // Less what presenting took, and what the clock had fallen behind before
  // the wait, which it makes good: up to the catch-up and, on a loaded
  // machine, the host's own time before the wait.
  const double madeGoodMs = static_cast<double>(PeriodTimeline::CATCH_UP_NS) / 1e6;
  const uint64_t mostMadeGoodUs =
      (PeriodTimeline::CATCH_UP_NS + PeriodTimeline::HOST_LIMIT_NS) / 1000;
  EXPECT_GE(clockNowUs() - clockAtStart, 1600000u - mostMadeGoodUs);
  EXPECT_GE(took, (1600 - madeGoodMs) / 8 - 20);
  EXPECT_LT(took, 1400); // well short of the 1600 ms a normal pace takes, on a loaded machine too
  push(SDL_KEYUP, SDL_SCANCODE_F10);
  pump();
  start = Clock::now();
  clockAtStart = clockNowUs();
  clockDelayMs(300);
  took = msSince(start);
  EXPECT_GE(took, 290 - madeGoodMs);
  EXPECT_LT(clockNowUs() - clockAtStart, 600000u);
}

// What the window showed on each turn of the loop that holds the last
// screen, and the keys the viewer pressed meanwhile.
struct Hold {
  int turns = 0;
  bool shownEachTurn = true;
  int row = 0; // the text row to find lit
  int rowHeight = 0;
};
Hold hold;

bool rowLit(int row, int rowHeight) {
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
  if (!windowHostCaptureFrame(rgb, width, height))
    return false;
  // The 4:3 picture fills the test's 800x600 window.
  const int top = row * rowHeight * height / 400;
  const int bottom = (row + 1) * rowHeight * height / 400;
  int lit = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < width; ++x)
      lit += isColour(LiveHostTest::at(rgb, width, x, y), 0, 0, 0) ? 0 : 1;
  return lit > 50;
}

void holdTurn() {
  ++hold.turns;
  hold.shownEachTurn = hold.shownEachTurn && rowLit(hold.row, hold.rowHeight);
  if (hold.turns == 1) {
    // Neither a modifier, nor a key released, nor the viewer's keys end it.
    LiveHostTest::pushKey(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT);
    LiveHostTest::pushKey(SDL_KEYUP, SDL_SCANCODE_ESCAPE);
    tap(SDL_SCANCODE_F7);
    tap(SDL_SCANCODE_F12);
  } else if (hold.turns == 2) {
    LiveHostTest::pushKey(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
  }
}

struct Ending {
  const char* name;
  bool graphics;
  bool escape; // the program saw Escape first
  int status;
  int row;
};

class LiveEndingTest : public LiveHostTest, public testing::WithParamInterface<Ending> {};

TEST_P(LiveEndingTest, TheLastScreenIsHeldUntilANewKeyPress) {
  const Ending& ending = GetParam();
  windowHostResizeWindow(800, 600);
  if (ending.graphics)
    biosSetVideoMode(VIDEO_MODE_GRAPHICS);
  if (ending.escape) {
    push(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
    ASSERT_EQ(portIn(PORT_KEYBOARD_DATA), SCAN_ESCAPE);
  }
  // Written just now: only the hold itself can show it.
  if (ending.graphics)
    consoleWrite("\n\n\n\n               Never fear the penguins...\n\n\n");
  else
    consoleWrite("Failed\n");
  hold = Hold{};
  hold.row = ending.row;
  hold.rowHeight = ending.graphics ? 16 : 16; // 8 scan lines doubled, or a 16-line cell
  windowHostSetHoldObserver(holdTurn);
  const auto start = Clock::now();
  finishHost(ending.status);
  EXPECT_LT(msSince(start), 5000);
  EXPECT_EQ(hold.turns, 2) << "held past the key press, or not held at all";
  EXPECT_TRUE(hold.shownEachTurn) << "the last screen was not on show while held";
  EXPECT_EQ(windowHostTitle(), "") << "the window is still open";
}

INSTANTIATE_TEST_SUITE_P(Endings, LiveEndingTest,
                         testing::Values(Ending{"FailedOnTheClearedText", false, false, 255, 0},
                                         Ending{"FarewellAfterEscape", true, true, 0, 4}),
                         [](const testing::TestParamInfo<Ending>& p) {
                           return std::string(p.param.name);
                         });

// The text row as it stands on the screen, trailing blanks dropped.
std::string textRow(int row) {
  std::string text;
  for (int column = 0; column < TEXT_COLUMNS; ++column)
    text += static_cast<char>(textCellCharacter(row, column));
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// As on the original machine, whose console was standard error too: the
// reason below the program's own lines, on the screen held at the end.
TEST_F(LiveHostTest, AFailuresReasonIsOnTheHeldScreenBelowTheProgramsLines) {
  windowHostResizeWindow(800, 600);
  consoleWrite("Successfull\n");
  consoleWrite("Failed\n");
  hostWriteError("Sound setup cancelled\n");
  EXPECT_EQ(textRow(2), "") << "the reason is on the screen before the program has ended";
  static std::string heldRows[3];
  static bool reasonLit = false;
  windowHostSetHoldObserver([] {
    for (int row = 0; row < 3; ++row)
      heldRows[row] = textRow(row);
    reasonLit = rowLit(2, 16);
    LiveHostTest::pushKey(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
  });
  finishHost(255);
  EXPECT_EQ(heldRows[0], "Successfull");
  EXPECT_EQ(heldRows[1], "Failed");
  EXPECT_EQ(heldRows[2], "Sound setup cancelled");
  EXPECT_TRUE(reasonLit) << "the reason's row is dark in the window";
}

TEST_F(LiveHostTest, TheExitStatusStaysTheProgramsOwnAfterTheHold) {
  EXPECT_EXIT(
      {
        windowHostSetHoldObserver([] { LiveHostTest::pushKey(SDL_KEYDOWN, SDL_SCANCODE_SPACE); });
        consoleWrite("Failed\n");
        processExit(255);
      },
      testing::ExitedWithCode(255), "");
}

TEST_F(LiveHostTest, APresentIsSkippedWhenNothingChanged) {
  fillGraphics(20, 30, 40);
  clockDelayMs(100); // the window's first events draw it too
  const uint64_t first = windowHostPresents();
  ASSERT_GT(first, 0u);
  clockDelayMs(40);
  EXPECT_EQ(windowHostPresents(), first) << "presented with no change at all";
  // Written again as they were: a change of the memory, not of the picture.
  const std::vector<uint8_t> same(VGA_BYTES, 1);
  vgaCopyIn(0, same.data(), VGA_BYTES);
  portOut(PORT_DAC_WRITE_INDEX, 1);
  for (uint8_t component : {uint8_t{20}, uint8_t{30}, uint8_t{40}})
    portOut(PORT_DAC_DATA, component);
  clockDelayMs(40);
  EXPECT_EQ(windowHostPresents(), first) << "presented a picture that looks the same";
  portOut(PORT_DAC_WRITE_INDEX, 1);
  portOut(PORT_DAC_DATA, 21);
  clockDelayMs(40);
  EXPECT_EQ(windowHostPresents(), first + 1) << "a DAC change was not shown";
  // Changes far quicker than the scanout: at most one present a frame.
  const auto start = Clock::now();
  const uint64_t before = windowHostPresents();
  for (int i = 0; i < 100; ++i) {
    vgaWriteByte(static_cast<uint32_t>(i), static_cast<uint8_t>(2 + i % 2));
    clockDelayMs(1);
  }
  const double took = msSince(start);
  const uint64_t shown = windowHostPresents() - before;
  EXPECT_GT(shown, 0u);
  EXPECT_LE(static_cast<double>(shown), took / (1000.0 / 70) + 2) << took << " ms";
}

std::string shownName(const std::string& raw) {
  return raw.substr(0, raw.size() - 4) + "-shown.png";
}

// Where the picture is one colour, everything of another is the notice.
int pixelsNotOf(const std::vector<uint8_t>& rgb, int width, const PictureRect& area, uint8_t r,
                uint8_t g, uint8_t b, PictureRect& found) {
  int count = 0;
  int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
  for (int y = area.y; y < area.y + area.h; ++y) {
    for (int x = area.x; x < area.x + area.w; ++x) {
      if (isColour(LiveHostTest::at(rgb, width, x, y), r, g, b))
        continue;
      ++count;
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x);
      bottom = std::max(bottom, y);
    }
  }
  found = count ? PictureRect{left, top, right - left + 1, bottom - top + 1} : PictureRect{};
  return count;
}

// A notice is drawn over the window's picture, in a window and in
// fullscreen, for two seconds; the machine's screen never holds it.
TEST_F(LiveHostTest, NoticesAreDrawnOverThePictureForTwoSecondsNeverIntoTheScreen) {
  fillGraphics(0, 0, 63);
  std::vector<uint8_t> screen(machineVideoMemory(), machineVideoMemory() + VGA_BYTES);
  windowHostResizeWindow(1000, 600);
  tap(SDL_SCANCODE_F7);
  pump();
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
  ASSERT_TRUE(windowHostCaptureFrame(rgb, width, height));
  const PictureRect picture = letterboxRect(width, height);
  PictureRect found;
  EXPECT_GT(pixelsNotOf(rgb, width, picture, 0, 0, 255, found), 0);
  const PictureRect bar = noticeBarRect("volume -3 dB", picture.w, picture.h);
  EXPECT_EQ(found.x, picture.x + bar.x);
  EXPECT_EQ(found.y, picture.y + bar.y);
  EXPECT_EQ(found.w, bar.w);
  EXPECT_EQ(found.h, bar.h);
  // The bars beside the picture stay black.
  EXPECT_TRUE(isColour(at(rgb, width, 50, 590), 0, 0, 0));

  push(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT);
  push(SDL_KEYUP, SDL_SCANCODE_RETURN, KMOD_LALT);
  tap(SDL_SCANCODE_M);
  pump();
  ASSERT_TRUE(windowHostFullscreen());
  ASSERT_TRUE(windowHostCaptureFrame(rgb, width, height));
  const PictureRect full = letterboxRect(width, height);
  EXPECT_GT(pixelsNotOf(rgb, width, full, 0, 0, 255, found), 0) << width << "x" << height;
  EXPECT_EQ(found.w, noticeBarRect("muted", full.w, full.h).w);

  // Two seconds on, it is gone, from a window presented anew.
  const uint64_t presents = windowHostPresents();
  windowHostPassRealTime(ViewerState::NOTICE_NS);
  // The next present comes at the window's next turn, which a loaded
  // machine can put off past one short wait.
  for (int waits = 0; waits < 100 && windowHostPresents() == presents; ++waits)
    clockDelayMs(30);
  EXPECT_GT(windowHostPresents(), presents) << "the notice's end drew no new picture";
  ASSERT_TRUE(windowHostCaptureFrame(rgb, width, height));
  EXPECT_EQ(pixelsNotOf(rgb, width, full, 0, 0, 255, found), 0);
  EXPECT_TRUE(std::equal(screen.begin(), screen.end(), machineVideoMemory()));
}

TEST_F(LiveHostTest, F12WritesTheRawPictureInItsPaletteAndThePictureAsShown) {
  // Mode 13h: diagonal stripes of four colours.
  biosSetVideoMode(VIDEO_MODE_GRAPHICS);
  const uint8_t colours[4][3] = {{63, 0, 0}, {0, 63, 0}, {0, 0, 63}, {63, 63, 0}};
  portOut(PORT_DAC_WRITE_INDEX, 10);
  for (const auto& c : colours)
    for (uint8_t k : c)
      portOut(PORT_DAC_DATA, k);
  for (uint32_t y = 0; y < VGA_HEIGHT; ++y)
    for (uint32_t x = 0; x < VGA_WIDTH; ++x)
      vgaWriteByte(y * VGA_WIDTH + x, static_cast<uint8_t>(10 + ((x + y) / 8) % 4));
  windowHostResizeWindow(1000, 600);
  tap(SDL_SCANCODE_F12);
  pump();
  const std::string raw = windowHostLastScreenshot();
  ASSERT_NE(raw, "");
  EXPECT_EQ(std::filesystem::path(raw).parent_path(), screenshots_);
  StoredPng picture;
  ASSERT_TRUE(readStoredPng(raw, picture));
  EXPECT_EQ(picture.width, 320u);
  EXPECT_EQ(picture.height, 200u);
  EXPECT_EQ(picture.colourType, PNG_COLOR_TYPE_PALETTE);
  ASSERT_EQ(picture.palette.size(), 256u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(picture.palette[10 + i].red, colours[i][0] ? 255 : 0) << i;
    EXPECT_EQ(picture.palette[10 + i].green, colours[i][1] ? 255 : 0) << i;
    EXPECT_EQ(picture.palette[10 + i].blue, colours[i][2] ? 255 : 0) << i;
  }
  for (uint32_t y = 0; y < VGA_HEIGHT; ++y)
    for (uint32_t x = 0; x < VGA_WIDTH; ++x)
      ASSERT_EQ(picture.rows[y][x], 10 + ((x + y) / 8) % 4) << x << "," << y;

  // The shown picture: 4:3, as large as the window allows, as the window has it.
  StoredPng shown;
  ASSERT_TRUE(readStoredPng(shownName(raw), shown));
  EXPECT_EQ(shown.width, 800u);
  EXPECT_EQ(shown.height, 600u);
  EXPECT_EQ(shown.colourType, PNG_COLOR_TYPE_RGB);
  std::vector<uint8_t> window;
  int width = 0, height = 0;
  ASSERT_TRUE(windowHostCaptureFrame(window, width, height));
  // The window carries the notice, which names the folder; the file does not.
  const std::string notice = windowHostTitle().substr(std::string("ZeBRaNiUM - ").size());
  EXPECT_EQ(notice, "screenshot zebranium-001.png in " + screenshots_.string());
  const PictureRect bar = noticeBarRect(notice, 800, 600);
  ASSERT_GT(bar.w, 0);
  int differ = 0;
  for (unsigned y = 0; y < shown.height; ++y) {
    for (unsigned x = 0; x < shown.width; ++x) {
      const bool same =
          isColour(at(window, width, static_cast<int>(x) + 100, static_cast<int>(y)),
                   shown.rows[y][x * 3], shown.rows[y][x * 3 + 1], shown.rows[y][x * 3 + 2]);
      const bool inBar = static_cast<int>(x) >= bar.x && static_cast<int>(x) < bar.x + bar.w &&
                         static_cast<int>(y) >= bar.y && static_cast<int>(y) < bar.y + bar.h;
      if (inBar)
        differ += same ? 0 : 1;
      else
        ASSERT_TRUE(same) << x << "," << y;
    }
  }
  EXPECT_EQ(differ, bar.w * bar.h) << "the bar darkens every pixel it covers";

  // The next one goes beside it, under the next number.
  tap(SDL_SCANCODE_F12);
  pump();
  EXPECT_NE(windowHostLastScreenshot(), raw);
  EXPECT_TRUE(std::filesystem::exists(raw));
  EXPECT_TRUE(std::filesystem::exists(windowHostLastScreenshot()));
}

// The window started in a folder of the test's own.
class LiveStartFolderTest : public LiveHostTest {
protected:
  void SetUp() override {
    into_ = std::make_unique<ChangeFolder>(started_.path());
    LiveHostTest::SetUp();
  }
  void TearDown() override {
    LiveHostTest::TearDown();
    into_.reset();
  }
  TempFolder started_;
  std::unique_ptr<ChangeFolder> into_;
};

TEST_F(LiveStartFolderTest, ARelativeScreenshotFolderIsTakenFromWhereTheWindowWasStarted) {
  setenv("ZEBRANIUM_SCREENSHOTS", "shots", 1);
  TempFolder showFiles;
  const ChangeFolder there(showFiles.path()); // as the show enters its files' folder
  fillGraphics(63, 0, 0);
  tap(SDL_SCANCODE_F12);
  pump();
  const std::string raw = windowHostLastScreenshot();
  ASSERT_NE(raw, "");
  EXPECT_TRUE(
      std::filesystem::equivalent(std::filesystem::path(raw).parent_path(), started_.file("shots")))
      << raw;
  EXPECT_TRUE(std::filesystem::is_regular_file(shownName(raw)));
  EXPECT_TRUE(std::filesystem::is_empty(showFiles.path()));
}

TEST_F(LiveHostTest, F12InTextModeWritesNineDotCellsAsTheVgaDrawsThem) {
  // A horizontal line (0xC4, a line-drawing character), a vertical one
  // (0xB3, not one) and a letter, yellow on blue.
  const uint8_t characters[] = {0xC4, 0xB3, 'A', 0xDB};
  for (int i = 0; i < 4; ++i)
    textPutCell(3, 10 + i, characters[i], 0x1E);
  tap(SDL_SCANCODE_F12);
  pump();
  StoredPng picture;
  ASSERT_TRUE(readStoredPng(windowHostLastScreenshot(), picture));
  EXPECT_EQ(picture.width, 720u);
  EXPECT_EQ(picture.height, 400u);
  EXPECT_EQ(picture.colourType, PNG_COLOR_TYPE_PALETTE);
  ASSERT_EQ(picture.palette.size(), 16u);
  EXPECT_EQ(picture.palette[1].blue, 170); // the text colours of the BIOS
  EXPECT_EQ(picture.palette[14].red, 255);
  EXPECT_EQ(picture.palette[14].blue, 85);
  for (int i = 0; i < 4; ++i) {
    const uint8_t* glyph = tallGlyph(characters[i]);
    const bool lineDrawing = characters[i] >= 0xC0 && characters[i] <= 0xDF;
    for (int y = 0; y < 16; ++y) {
      const std::vector<uint8_t>& row = picture.rows[static_cast<size_t>(3 * 16 + y)];
      for (int x = 0; x < 9; ++x) {
        const bool on = x < 8 ? (glyph[y] & (0x80 >> x)) != 0 : lineDrawing && (glyph[y] & 1);
        ASSERT_EQ(row[static_cast<size_t>((10 + i) * 9 + x)], on ? 14 : 1)
            << "character " << int(characters[i]) << " at " << x << "," << y;
      }
    }
  }
  // A cell left blank is the background colour 0 across all nine columns.
  EXPECT_EQ(picture.rows[0][8], 0);
}

} // namespace
