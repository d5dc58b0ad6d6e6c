// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/viewer/picture_geometry.h"

// Whole-number arithmetic fits a centred 4:3 rectangle into an output and finds an edge's
// enlargement. 1920x1080 is wider than 4:3, so the height decides: 1440x1080 at x 240.
PictureRect letterboxRect(int width, int height, bool evenOnly) {
  if (width <= 0 || height <= 0)
    return {};
  PictureRect r;
  const long long w = width;
  const long long h = height;
  if (w * 3 >= h * 4) {
    r.h = height;
    r.w = static_cast<int>((h * 4 + 1) / 3);
    if (r.w > width)
      r.w = width;
  } else {
    r.w = width;
    r.h = static_cast<int>((w * 3 + 2) / 4);
    if (r.h > height)
      r.h = height;
  }
  if (evenOnly) {
    r.w &= ~1;
    r.h &= ~1;
  }
  r.x = (width - r.w) / 2;
  r.y = (height - r.h) / 2;
  if (evenOnly) {
    r.x &= ~1;
    r.y &= ~1;
  }
  return r;
}

int wholeFactor(int destination, int source) {
  if (source <= 0 || destination <= source)
    return 1;
  // Division rounded up: 200 to 1080 gives 1279 / 200 = 6.
  return (destination + source - 1) / source;
}
