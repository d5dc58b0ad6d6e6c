// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/viewer/window_placement.h"

#include <algorithm>

void defaultWindowSize(const DisplayArea& display, int& width, int& height) {
  width = 640;
  height = 480;
  for (int k = 2; 240 * (k + 1) <= display.h * 85 / 100 && 320 * (k + 1) <= display.w; ++k) {
    width = 320 * (k + 1);
    height = 240 * (k + 1);
  }
}

WindowPlacement placeWindow(const WindowOptions& options, const ViewerSettings& settings,
                            const std::vector<DisplayArea>& displays, std::string& warning) {
  WindowPlacement p;
  const int count = static_cast<int>(displays.size());
  const bool asked = options.display >= 0;
  int display = asked ? options.display : settings.hasDisplay ? settings.display : 0;
  if (display >= count) {
    // A display that has gone since (a laptop off its dock) is no error.
    if (asked || count > 0)
      warning = std::string(asked ? "--display " : "the display remembered, ") +
                std::to_string(display) + ", is not there (" +
                (count == 1 ? std::string("there is one, 0")
                            : "there are " + std::to_string(count) + ", 0 to " +
                                  std::to_string(count - 1)) +
                "); the window opens on display 0";
    display = 0;
  }
  p.display = display;
  const DisplayArea area = count > 0 ? displays[static_cast<size_t>(display)] : DisplayArea{};
  if (options.hasWindow) {
    p.width = options.width;
    p.height = options.height;
  } else if (settings.hasWindow) {
    p.width = settings.width;
    p.height = settings.height;
  } else if (count > 0) {
    defaultWindowSize(area, p.width, p.height);
  }
  // A remembered size from a larger screen than this one is made to fit.
  if (!options.hasWindow && count > 0 && area.usableW > 0 && area.usableH > 0) {
    p.width = std::max(WINDOW_MIN_WIDTH, std::min(p.width, area.usableW));
    p.height = std::max(WINDOW_MIN_HEIGHT, std::min(p.height, area.usableH));
  }
  // The remembered place, unless a display was asked for or the place is
  // on none of the displays now.
  if (!asked && settings.hasPosition) {
    for (const DisplayArea& d : displays) {
      if (settings.x >= d.x && settings.y >= d.y && settings.x < d.x + d.w &&
          settings.y < d.y + d.h) {
        p.centred = false;
        p.x = settings.x;
        p.y = settings.y;
        break;
      }
    }
  }
  p.fullscreen =
      options.fullscreen || (!options.hasWindow && settings.hasFullscreen && settings.fullscreen);
  return p;
}
