// SPDX-License-Identifier: GPL-2.0-or-later
// Where the window opens: on which display, how large, where, and whether
// fullscreen, from the start options over the remembered settings over
// what the displays offer.
#pragma once

#include <string>
#include <vector>

#include "platform/viewer/viewer_settings.h"
#include "platform/viewer/window_options.h"

struct DisplayArea {
  int x = 0; // the display's place on the desktop
  int y = 0;
  int w = 0;
  int h = 0;
  int usableW = 0; // less the desktop's panels
  int usableH = 0;
};

struct WindowPlacement {
  int display = 0;
  bool centred = true; // on its display; else at x, y
  int x = 0;
  int y = 0;
  int width = 640;
  int height = 480;
  bool fullscreen = false;
};

// The largest of 640x480, 960x720, 1280x960... that leaves room for a
// display's panels.
void defaultWindowSize(const DisplayArea& display, int& width, int& height);

// The placement; a display asked for that is not there is said in warning
// (the first display is taken instead).
WindowPlacement placeWindow(const WindowOptions& options, const ViewerSettings& settings,
                            const std::vector<DisplayArea>& displays, std::string& warning);
