// SPDX-License-Identifier: GPL-2.0-or-later
// Where the screen's picture goes in an output (a window, the page's canvas,
// a video frame): the 4:3 shape of the monitor, which showed both 320x200 and
// 80x25 so, as large as fits, centred, black around it; and how it is
// enlarged: by whole factors with plain copies, so pixels stay square-edged,
// and only the last small step filtered.
#pragma once

struct PictureRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
};

// The largest 4:3 rectangle inside width x height, centred; evenOnly keeps
// every edge on an even pixel (4:2:0 chroma).
PictureRect letterboxRect(int width, int height, bool evenOnly = false);

// The whole factor that first enlarges a source edge to at least the
// destination edge (1 when the destination is not larger).
int wholeFactor(int destination, int source);
