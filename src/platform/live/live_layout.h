// Where the picture goes in the window: 4:3, as a CRT showed both 320x200 and
// 80x25, as large as fits, centred, with black bars around it.
#pragma once

struct LiveRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
};

// The largest 4:3 rectangle inside an output of width x height, centred.
LiveRect letterboxRect(int width, int height);

// The integer factor that first enlarges a source edge to at least the
// destination edge (nearest neighbour, so pixels stay square-edged); the small
// remaining reduction is then filtered, which keeps edges crisp without the
// uneven pixel widths of a plain nearest-neighbour scale.
int prescaleFactor(int destination, int source);
