// SPDX-License-Identifier: GPL-2.0-or-later
// The window host started on SDL's dummy drivers for each test, with
// screenshots going to a folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/live/window_host.h"
#include "platform/live/window_host_probe.h"
#include "platform/pc/machine.h"
#include "platform/pc/pc.h"

class LiveHostTest : public testing::Test {
protected:
  void SetUp() override {
    screenshots_ = std::filesystem::temp_directory_path() /
                   ("zebranium-live-" + std::to_string(getpid()) + "-" +
                    testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(screenshots_);
    std::filesystem::create_directories(screenshots_);
    setenv("ZEBRANIUM_SCREENSHOTS", screenshots_.c_str(), 1);
    // The settings of the test's own, none at the start.
    setenv("XDG_CONFIG_HOME", config().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Nothing here needs a real display, and with one D-Bus reaches for it
    // (and keeps memory to the end).
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("ZEBRANIUM_PACE");
    beforeStart();
    start();
  }
  // What a fixture prepares before the window opens.
  virtual void beforeStart() {}
  // Opens the window: as a tool's without options, else as the show's.
  void start() {
    char name[] = "zebranium";
    char* argv[] = {name, nullptr};
    WindowStart start;
    if (options_) {
      start.show = true;
      start.window = *options_;
    }
    ASSERT_TRUE(startWindowHost(1, argv, start));
  }
  // Ends the window as the show does after a key on the held last screen,
  // and opens it again.
  void restart() {
    push(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
    finishHost(0);
    start();
  }
  // A closed window: nothing holds the last screen.
  void TearDown() override {
    closeInput();
    finishHost(1);
    std::filesystem::remove_all(screenshots_);
  }

  std::filesystem::path screenshots_;
  const WindowOptions* options_ = nullptr;
  std::filesystem::path config() const { return screenshots_ / "config"; }

  // One pass of the host's event handling, then a millisecond of the show's
  // time in which the keys it took reach the machine (none while paused: the
  // show's time stands).
  static void pump() {
    currentHost().wait(false, 0, 0);
    if (!windowHostPaused())
      currentHost().wait(false, 1, 1000000);
  }

public:
  static void pushKey(uint32_t type, SDL_Scancode scancode) { push(type, scancode); }

  static void push(uint32_t type, SDL_Scancode scancode, uint16_t mod = 0, bool repeat = false) {
    SDL_Event event{};
    event.type = type;
    event.key.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = mod;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }

  // Mode 13h with every pixel in one colour and a second colour at stripes.
  static void fillGraphics(uint8_t r, uint8_t g, uint8_t b) {
    biosSetVideoMode(VIDEO_MODE_GRAPHICS);
    portOut(PORT_DAC_WRITE_INDEX, 1);
    portOut(PORT_DAC_DATA, r);
    portOut(PORT_DAC_DATA, g);
    portOut(PORT_DAC_DATA, b);
    std::vector<uint8_t> picture(VGA_BYTES, 1);
    vgaCopyIn(0, picture.data(), VGA_BYTES);
  }

  static const uint8_t* at(const std::vector<uint8_t>& rgb, int width, int x, int y) {
    return rgb.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 3;
  }

  // Whether the window's picture, as it would be presented now, is width x
  // height.
  static testing::AssertionResult pictureSized(int width, int height) {
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    if (!windowHostCaptureFrame(rgb, w, h))
      return testing::AssertionFailure() << "no picture";
    if (w != width || h != height)
      return testing::AssertionFailure() << "the picture is " << w << "x" << h;
    return testing::AssertionSuccess();
  }
};

inline bool isColour(const uint8_t* p, uint8_t r, uint8_t g, uint8_t b) {
  return p[0] == r && p[1] == g && p[2] == b;
}
