// SPDX-License-Identifier: GPL-2.0-or-later
// Where the window opens: the start options over the remembered settings
// over the displays there are; a display that is gone is no error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/viewer/window_placement.h"

namespace {

// Each display gives its place on the desktop, its size, and last the size a window may fill,
// 1920x1040 of 1920x1080 on the first. They stand side by side: the second covers x from 1920 up
// to 3200.
const std::vector<DisplayArea> TWO = {{0, 0, 1920, 1080, 1920, 1040},
                                      {1920, 0, 1280, 1024, 1280, 1024}};

TEST(WindowPlacement, OptionsGoOverSettingsOverTheDisplaysDefaults) {
  struct Row {
    const char* what;
    WindowOptions options;
    ViewerSettings settings;
    // Filled by position in the table: display, centred, x, y, width, height, fullscreen. A change
    // to the order of WindowPlacement's fields would silently shift these rows.
    WindowPlacement want;
    const char* warning;
  };
  WindowOptions none;
  ViewerSettings nothing;
  WindowOptions window800 = none;
  window800.hasWindow = true;
  window800.width = 800;
  window800.height = 600;
  WindowOptions display1 = none;
  display1.display = 1;
  WindowOptions display5 = none;
  display5.display = 5;
  WindowOptions full = none;
  full.fullscreen = true;
  // A full set as an earlier run could leave it: x 2000 lies on display 1, 80 to the right of its
  // left edge, and fullscreen was on.
  ViewerSettings remembered = nothing;
  remembered.hasWindow = true;
  remembered.width = 1000;
  remembered.height = 700;
  remembered.hasPosition = true;
  remembered.x = 2000;
  remembered.y = 100;
  remembered.hasDisplay = true;
  remembered.display = 1;
  remembered.hasFullscreen = true;
  remembered.fullscreen = true;
  // Copied from the set above, so only the place is wrong: 5000 is past 3200, where the displays
  // end. Display, size and fullscreen must still be honoured, and the window is centred instead.
  ViewerSettings offScreen = remembered;
  offScreen.x = 5000;
  // Larger than display 0 both ways, so it is cut to the 1920x1040 a window may fill, not to the
  // full 1080 lines.
  ViewerSettings huge = nothing;
  huge.hasWindow = true;
  huge.width = 3000;
  huge.height = 2000;
  ViewerSettings gone = nothing;
  gone.hasDisplay = true;
  gone.display = 3;
  // Two rows go beyond plain precedence. Asking for --window also turns off the remembered
  // fullscreen, since a size means a window, but keeps the place. Asking for --display drops the
  // remembered place even when it names the same display, and keeps size and fullscreen.
  const Row table[] = {
      {"nothing", none, nothing, {0, true, 0, 0, 960, 720, false}, ""},
      {"a window size", window800, nothing, {0, true, 0, 0, 800, 600, false}, ""},
      {"remembered", none, remembered, {1, false, 2000, 100, 1000, 700, true}, ""},
      {"--window over them", window800, remembered, {1, false, 2000, 100, 800, 600, false}, ""},
      {"--display over the place", display1, remembered, {1, true, 0, 0, 1000, 700, true}, ""},
      {"a place off every display", none, offScreen, {1, true, 0, 0, 1000, 700, true}, ""},
      {"larger than the display", none, huge, {0, true, 0, 0, 1920, 1040, false}, ""},
      {"--fullscreen", full, nothing, {0, true, 0, 0, 960, 720, true}, ""},
      {"a display not there",
       display5,
       nothing,
       {0, true, 0, 0, 960, 720, false},
       "--display 5, is not there (there are 2, 0 to 1); the window opens on display 0"},
      {"a remembered display gone",
       none,
       gone,
       {0, true, 0, 0, 960, 720, false},
       "the display remembered, 3, is not there (there are 2, 0 to 1); the window opens on "
       "display 0"},
  };
  for (const Row& row : table) {
    std::string warning;
    const WindowPlacement p = placeWindow(row.options, row.settings, TWO, warning);
    EXPECT_EQ(p.display, row.want.display) << row.what;
    EXPECT_EQ(p.centred, row.want.centred) << row.what;
    // The zeros for x and y in the centred rows are only fillers; a centred window's place is not
    // compared.
    if (!row.want.centred) {
      EXPECT_EQ(p.x, row.want.x) << row.what;
      EXPECT_EQ(p.y, row.want.y) << row.what;
    }
    EXPECT_EQ(p.width, row.want.width) << row.what;
    EXPECT_EQ(p.height, row.want.height) << row.what;
    EXPECT_EQ(p.fullscreen, row.want.fullscreen) << row.what;
    // Rows with an empty warning count as well: a place off the displays or a size too large is
    // put right without a word, and only a missing display is told.
    EXPECT_EQ(warning, row.warning) << row.what;
  }
}

// A step is 320x240. At 1920x1080 three steps give 960x720, since four would leave only 120 lines;
// at 1920x1200 four leave 240 and are taken. At 1366x768 three would fit but leave 48 lines, so it
// is two.
TEST(WindowPlacement, TheDefaultSizeIsTheLargestWholeStepThatLeavesRoomForPanels) {
  const struct {
    int w, h, width, height;
  } table[] = {{1920, 1080, 960, 720}, {1920, 1200, 1280, 960}, {1366, 768, 640, 480},
               {1024, 768, 640, 480},  {800, 600, 640, 480},    {3840, 2160, 2240, 1680}};
  for (const auto& row : table) {
    int width = 0, height = 0;
    defaultWindowSize({0, 0, row.w, row.h, row.w, row.h}, width, height);
    EXPECT_EQ(width, row.width) << row.w << "x" << row.h;
    EXPECT_EQ(height, row.height) << row.w << "x" << row.h;
  }
}

} // namespace
