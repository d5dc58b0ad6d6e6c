/*
 * Fits a 4:3 picture into an output and picks its whole enlargement factor, using integer
 * arithmetic.
 */
#include "platform/live/live_layout.h"

LiveRect letterboxRect(int width, int height) {
  if (width <= 0 || height <= 0)
    return {};
  LiveRect r;
  if (static_cast<long long>(width) * 3 >= static_cast<long long>(height) * 4) {
    r.h = height;
    // Rounded to the nearest pixel: 1920x1080 gives w = 4321 / 3 = 1440, leaving x = 240.
    r.w = static_cast<int>((static_cast<long long>(height) * 4 + 1) / 3);
    if (r.w > width)
      r.w = width;
  } else {
    r.w = width;
    r.h = static_cast<int>((static_cast<long long>(width) * 3 + 2) / 4);
    if (r.h > height)
      r.h = height;
  }
  r.x = (width - r.w) / 2;
  r.y = (height - r.h) / 2;
  return r;
}

int prescaleFactor(int destination, int source) {
  if (source <= 0 || destination <= source)
    return 1;
  // Rounds up: 1080 from 200 gives 1279 / 200 = 6.
  return (destination + source - 1) / source;
}
