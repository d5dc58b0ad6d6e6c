// SPDX-License-Identifier: GPL-2.0-or-later
// The live host on SDL's dummy drivers: the window's picture, its keys, the
// close button, the sound output, and the message when no display opens.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/live/window_host_probe.h"
#include "platform/live/window_test_fixture.h"
#include "platform/pc/console_font.h"
#include "platform/pc/machine.h"
#include "platform/pc/pc.h"
#include "platform/viewer/trace_line.h"
#include "support/test_machine.h"

namespace {

// A red mode 13h screen in a 1000x600 window: the 4:3 picture in the middle
// (x 100 to 899), black bars beside it.
void expectRedBetweenSideBars() {
  LiveHostTest::fillGraphics(63, 0, 0);
  windowHostResizeWindow(1000, 600);
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
  ASSERT_TRUE(windowHostCaptureFrame(rgb, width, height));
  ASSERT_EQ(width, 1000);
  ASSERT_EQ(height, 600);
  for (int y : {0, 300, 599}) {
    EXPECT_TRUE(isColour(LiveHostTest::at(rgb, width, 99, y), 0, 0, 0)) << y;
    EXPECT_TRUE(isColour(LiveHostTest::at(rgb, width, 100, y), 255, 0, 0)) << y;
    EXPECT_TRUE(isColour(LiveHostTest::at(rgb, width, 899, y), 255, 0, 0)) << y;
    EXPECT_TRUE(isColour(LiveHostTest::at(rgb, width, 900, y), 0, 0, 0)) << y;
  }
}

TEST_F(LiveHostTest, WidePictureIsFourByThreeWithBarsLeftAndRight) {
  ASSERT_NO_FATAL_FAILURE(expectRedBetweenSideBars());
}

TEST_F(LiveHostTest, TallTextPageIsFourByThreeWithBarsAboveAndBelow) {
  // A text page of solid blocks in white on blue.
  for (int row = 0; row < TEXT_ROWS; ++row)
    for (int column = 0; column < TEXT_COLUMNS; ++column)
      textPutCell(row, column, 0xDB, 0x1F);
  windowHostResizeWindow(600, 1000);
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
  ASSERT_TRUE(windowHostCaptureFrame(rgb, width, height));
  ASSERT_EQ(width, 600);
  ASSERT_EQ(height, 1000);
  // The 600x450 picture sits at rows 275 to 724.
  EXPECT_TRUE(isColour(at(rgb, width, 300, 274), 0, 0, 0));
  EXPECT_TRUE(isColour(at(rgb, width, 300, 725), 0, 0, 0));
  EXPECT_TRUE(isColour(at(rgb, width, 0, 276), 255, 255, 255));
  EXPECT_TRUE(isColour(at(rgb, width, 599, 723), 255, 255, 255));
}

TEST_F(LiveHostTest, PixelsStayCrispWhenScaled) {
  // Columns and rows of single mode-13h pixels alternating black and white.
  biosSetVideoMode(VIDEO_MODE_GRAPHICS);
  portOut(PORT_DAC_WRITE_INDEX, 0);
  for (int i = 0; i < 3; ++i)
    portOut(PORT_DAC_DATA, 0);
  for (int i = 0; i < 3; ++i)
    portOut(PORT_DAC_DATA, 63);
  for (uint32_t y = 0; y < VGA_HEIGHT; ++y)
    for (uint32_t x = 0; x < VGA_WIDTH; ++x)
      vgaWriteByte(y * VGA_WIDTH + x, static_cast<uint8_t>((x + y) & 1));
  windowHostResizeWindow(1280, 960); // 4 columns and 4.8 rows a pixel
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
  ASSERT_TRUE(windowHostCaptureFrame(rgb, width, height));
  ASSERT_EQ(width, 1280);
  int blendedRows = 0;
  for (int y = 0; y < height; ++y) {
    bool pure = true;
    for (int x = 0; x < width && pure; ++x) {
      const uint8_t* p = at(rgb, width, x, y);
      pure = isColour(p, 0, 0, 0) || isColour(p, 255, 255, 255);
    }
    if (!pure) {
      ++blendedRows;
      continue;
    }
    // A clean row shows its source row's pixels, four columns each.
    const int sourceRow = y * 200 / height;
    for (int x = 0; x < width; ++x) {
      const bool white = ((x / 4 + sourceRow) & 1) != 0;
      ASSERT_TRUE(isColour(at(rgb, width, x, y), white ? 255 : 0, white ? 255 : 0, white ? 255 : 0))
          << x << "," << y;
    }
  }
  // At most one softened row where two source rows meet; a filtered scale
  // of the whole picture would soften nearly every row.
  EXPECT_LE(blendedRows, 200);
}

TEST_F(LiveHostTest, KeysReachPortSixtyAndTheBuffer) {
  push(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
  pump();
  EXPECT_EQ(portIn(PORT_KEYBOARD_DATA), SCAN_ESCAPE);
  push(SDL_KEYUP, SDL_SCANCODE_ESCAPE);
  pump();
  EXPECT_EQ(portIn(PORT_KEYBOARD_DATA), SCAN_ESCAPE | SCAN_RELEASE);
  EXPECT_EQ(keyboardPoll(), (SCAN_ESCAPE << 8) | 0x1B);
  EXPECT_EQ(keyboardPoll(), KEY_NONE);

  // A held key repeats as make codes without a break.
  push(SDL_KEYDOWN, SDL_SCANCODE_DOWN);
  push(SDL_KEYDOWN, SDL_SCANCODE_DOWN, 0, true);
  push(SDL_KEYDOWN, SDL_SCANCODE_DOWN, 0, true);
  pump();
  EXPECT_EQ(portIn(PORT_KEYBOARD_DATA), SCAN_DOWN);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(keyboardPoll(), SCAN_DOWN << 8) << i;
  EXPECT_EQ(keyboardPoll(), KEY_NONE);
}

TEST_F(LiveHostTest, AQuickTapStaysOnThePortUntilItHasBeenRead) {
  // Press and release arrive together, before any read of the port.
  push(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
  push(SDL_KEYUP, SDL_SCANCODE_ESCAPE);
  push(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
  pump();
  EXPECT_EQ(portIn(PORT_KEYBOARD_DATA), SCAN_ESCAPE);
  // The next read lets the release go; what came after reaches the port in
  // order as the show's time moves on, a microsecond a key at the least (a
  // read costs one): the release, then Space.
  EXPECT_EQ(portIn(PORT_KEYBOARD_DATA), SCAN_ESCAPE);
  EXPECT_EQ(portIn(PORT_KEYBOARD_DATA), SCAN_ESCAPE | SCAN_RELEASE);
  EXPECT_EQ(portIn(PORT_KEYBOARD_DATA), SCAN_SPACE);
  EXPECT_EQ(keyboardPoll(), (SCAN_ESCAPE << 8) | 0x1B);
  EXPECT_EQ(keyboardPoll(), (SCAN_SPACE << 8) | ' ');
  EXPECT_EQ(keyboardPoll(), KEY_NONE);
}

TEST_F(LiveHostTest, AnUnreadTapIsReleasedAfterItsHoldTime) {
  push(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
  push(SDL_KEYUP, SDL_SCANCODE_ESCAPE);
  pump();
  EXPECT_EQ(machineKeyboardLatch(), SCAN_ESCAPE);
  clockDelayMs(250); // longer than a tap is held for
  EXPECT_EQ(portIn(PORT_KEYBOARD_DATA), SCAN_ESCAPE | SCAN_RELEASE);
}

TEST_F(LiveHostTest, ClosingDoesNotWaitBehindAHeldTap) {
  push(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
  push(SDL_KEYUP, SDL_SCANCODE_SPACE);
  SDL_Event event{};
  event.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&event), 1);
  pump();
  EXPECT_TRUE(machineInputClosed());
  EXPECT_EQ(portIn(PORT_KEYBOARD_DATA), SCAN_ESCAPE);
}

TEST_F(LiveHostTest, AltEnterTogglesFullscreenAndTheMachineSeesNoEnter) {
  EXPECT_FALSE(windowHostFullscreen());
  push(SDL_KEYDOWN, SDL_SCANCODE_LALT, KMOD_LALT);
  push(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT);
  push(SDL_KEYUP, SDL_SCANCODE_RETURN, KMOD_LALT);
  pump();
  EXPECT_TRUE(windowHostFullscreen());
  EXPECT_EQ(portIn(PORT_KEYBOARD_DATA), 0x38); // the Alt press is the last thing it saw
  EXPECT_EQ(keyboardPoll(), 0x38 << 8);
  EXPECT_EQ(keyboardPoll(), KEY_NONE);
  push(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT);
  pump();
  EXPECT_FALSE(windowHostFullscreen());
  // Enter alone is the machine's.
  push(SDL_KEYUP, SDL_SCANCODE_RETURN, KMOD_LALT);
  push(SDL_KEYUP, SDL_SCANCODE_LALT);
  push(SDL_KEYDOWN, SDL_SCANCODE_RETURN);
  pump();
  EXPECT_EQ(portIn(PORT_KEYBOARD_DATA), SCAN_ENTER);
  EXPECT_FALSE(windowHostFullscreen());
}

TEST_F(LiveHostTest, ClosingTheWindowHoldsEscapeAndEndsEveryWait) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = SDL_WINDOWEVENT_CLOSE;
  ASSERT_EQ(SDL_PushEvent(&event), 1);
  // An hour's sleep: it returns only because the window was closed.
  clockSleepSeconds(3600);
  EXPECT_TRUE(machineInputClosed());
  EXPECT_EQ(portIn(PORT_KEYBOARD_DATA), SCAN_ESCAPE);
  // Keys after the close change nothing.
  push(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
  clockDelayMs(100000);
  EXPECT_EQ(portIn(PORT_KEYBOARD_DATA), SCAN_ESCAPE);
  EXPECT_EQ(keyboardWait(), KEY_CLOSED);
}

// Closed at any point, the sound playing too, the program ends with its own
// status.
TEST_F(LiveHostTest, AClosedWindowEndsWithTheProgramsStatusWhileTheSoundPlays) {
  EXPECT_EXIT(
      {
        ASSERT_TRUE(audioOpen(
            22050, 2,
            [](void*, int16_t* out, int frames) { std::fill(out, out + frames * 2, int16_t{500}); },
            nullptr));
        audioStart();
        SDL_Event event{};
        event.type = SDL_QUIT;
        SDL_PushEvent(&event);
        clockSleepSeconds(3600);
        consoleWrite("Failed\n");
        processExit(255);
      },
      testing::ExitedWithCode(255), "");
}

// ZEBRANIUM_TRACE: the runner's line for every wait, then the real time and
// the music's position, line by line as they happen.
class LiveTraceTest : public LiveHostTest {
protected:
  void SetUp() override {
    trace_ = std::filesystem::temp_directory_path() /
             ("zebranium-live-trace-" + std::to_string(getpid()) + ".txt");
    setenv("ZEBRANIUM_TRACE", trace_.c_str(), 1);
    LiveHostTest::SetUp();
    unsetenv("ZEBRANIUM_TRACE");
  }
  void TearDown() override {
    LiveHostTest::TearDown();
    std::filesystem::remove(trace_);
  }
  std::vector<std::vector<std::string>> lines() const {
    std::vector<std::vector<std::string>> all;
    const std::vector<uint8_t> bytes = readFileBytes(trace_.string());
    std::string line;
    for (uint8_t b : bytes) {
      if (b != '\n') {
        line += static_cast<char>(b);
        continue;
      }
      std::vector<std::string> fields;
      size_t from = 0;
      while (from <= line.size()) {
        const size_t space = line.find(' ', from);
        fields.push_back(line.substr(from, space - from));
        from = space == std::string::npos ? line.size() + 1 : space + 1;
      }
      all.push_back(fields);
      line.clear();
    }
    return all;
  }
  std::filesystem::path trace_;
};

TEST_F(LiveTraceTest, TheLiveTraceGivesTheRunnersLinesWithTheRealTimeAndTheMusic) {
  const std::string firstFields = traceFields(false, 40);
  clockDelayMs(40);
  // Written as it happens: the line is there before the program ends.
  std::vector<std::vector<std::string>> got = lines();
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].size(), 8u);
  EXPECT_EQ(got[0][1] + " " + got[0][2] + " " + got[0][3] + " " + got[0][4] + " " + got[0][5],
            firstFields);
  EXPECT_EQ(got[0][7], "-") << "a position while no music plays";

  ASSERT_TRUE(audioOpen(
      22050, 2,
      [](void*, int16_t* out, int frames) { std::fill(out, out + frames * 2, int16_t{500}); },
      nullptr));
  audioStart();
  clockDelayMs(300);
  biosSetVideoMode(VIDEO_MODE_GRAPHICS);
  clockSleepSeconds(1);
  audioStop();
  got = lines();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[2][1], "sleep");
  EXPECT_EQ(got[2][3], "13");
  // The machine's own time and the real time since the start, in ms.
  const long shown = std::stol(got[2][0]);
  EXPECT_GE(shown - std::stol(got[1][0]), 300);
  EXPECT_LE(
      std::labs((std::stol(got[2][6]) - std::stol(got[1][6])) - (shown - std::stol(got[1][0]))),
      60);
  // 300 ms into the music, less what the device holds ahead.
  ASSERT_NE(got[2][7], "-");
  EXPECT_LE(std::labs(std::stol(got[2][7]) - 300), 120);
}

TEST_F(LiveHostTest, AfterAClosedWindowTheLastPageIsNotHeld) {
  SDL_Event event{};
  event.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&event), 1);
  pump();
  biosSetVideoMode(VIDEO_MODE_TEXT);
  finishHost(0); // would wait for a key if the window were still open
  EXPECT_TRUE(machineInputClosed());
}

struct PullLog {
  std::atomic<int> pulls{0};
  std::atomic<bool> stopped{false};
  std::atomic<bool> pulledWhileStopped{false};
  std::atomic<int> badFrames{0};
};

void pullInto(void* user, int16_t* out, int frames) {
  auto* log = static_cast<PullLog*>(user);
  if (log->stopped)
    log->pulledWhileStopped = true;
  if (frames <= 0)
    log->badFrames++;
  for (int i = 0; i < frames; ++i)
    out[i] = static_cast<int16_t>(i); // one channel: frames samples exactly
  log->pulls++;
}

TEST_F(LiveHostTest, SoundPullsFromStartToStopAndNeverAfter) {
  ASSERT_TRUE(audioAvailable());
  PullLog log;
  ASSERT_TRUE(audioOpen(22050, 1, pullInto, &log));
  EXPECT_EQ(log.pulls, 0); // opened paused
  audioStart();
  for (int i = 0; i < 5000 && log.pulls == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_GT(log.pulls, 0);
  audioStop();
  log.stopped = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(log.pulledWhileStopped);
  EXPECT_EQ(log.badFrames, 0);
  audioClose();
}

TEST(LiveHostStart, WithoutADisplayNamesWhatWorksWithoutOne) {
  setenv("SDL_VIDEODRIVER", "no-such-display", 1);
  unsetenv("DISPLAY");
  char name[] = "/opt/zebranium/bin/zebranium";
  char* argv[] = {name, nullptr};
  testing::internal::CaptureStderr();
  const bool started = startWindowHost(1, argv);
  const std::string message = testing::internal::GetCapturedStderr();
  unsetenv("SDL_VIDEODRIVER");
  EXPECT_FALSE(started);
  EXPECT_NE(message.find("cannot open a window"), std::string::npos) << message;
  EXPECT_NE(message.find("/opt/zebranium/bin/zebranium-render"), std::string::npos) << message;
  for (const char* option : {"--frames", "--video", "--wav"})
    EXPECT_NE(message.find(option), std::string::npos) << option << "\n" << message;
  // Not a virtual display: that is a display too.
  EXPECT_EQ(message.find("xvfb"), std::string::npos) << message;
  EXPECT_EQ(message.find("Xvfb"), std::string::npos) << message;
}

} // namespace

namespace {

// In step with the display (here SDL's renderer on the dummy driver, asked
// for): the same picture, bars and notices as from the window's own
// framebuffer.
class LiveVsyncTest : public LiveHostTest {
protected:
  void beforeStart() override { setenv("ZEBRANIUM_VSYNC", "on", 1); }
  void TearDown() override {
    LiveHostTest::TearDown();
    unsetenv("ZEBRANIUM_VSYNC");
  }
};

TEST_F(LiveVsyncTest, PresentsInStepDrawTheSamePicture) {
  EXPECT_EQ(windowHostRefreshNs(), 1000000000u / 60) << "a display without a rate counts as 60 Hz";
  ASSERT_NO_FATAL_FAILURE(expectRedBetweenSideBars());
  // A changed screen is presented, and a notice over it.
  const uint64_t presents = windowHostPresents();
  fillGraphics(0, 63, 0);
  clockDelayMs(100);
  EXPECT_GT(windowHostPresents(), presents);
  push(SDL_KEYDOWN, SDL_SCANCODE_F7);
  push(SDL_KEYUP, SDL_SCANCODE_F7);
  pump();
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
  ASSERT_TRUE(windowHostCaptureFrame(rgb, width, height));
  EXPECT_FALSE(isColour(at(rgb, width, 100 + 12, 600 - 14), 0, 255, 0)) << "no notice drawn";
  EXPECT_TRUE(isColour(at(rgb, width, 500, 300), 0, 255, 0));
}

TEST_F(LiveHostTest, WithoutARealRefreshTheWindowPresentsByTheClock) {
  // SDL's dummy display reports no refresh rate.
  EXPECT_EQ(windowHostRefreshNs(), 0u);
}

} // namespace
