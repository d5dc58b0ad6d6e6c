// SPDX-License-Identifier: GPL-2.0-or-later
// Sprites enlarged from a sheet, and the square blit that draws them.
#include "intro/sprites.h"

#include <cstdlib>

#include "display/run_failure.h"
#include "display/screen.h"

uint8_t* makeScaledSprite(int32_t width, int32_t height, int32_t sourceStride, int32_t scale,
                          const uint8_t* source) {
  const int64_t side = static_cast<int64_t>(width) * scale;
  const int64_t rows = static_cast<int64_t>(height) * scale;
  int64_t bytes = side * rows;
  if (width <= 0 || height <= 0 || scale <= 0)
    bytes = 0;
  auto* sprite = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bytes > 0 ? bytes : 1)));
  // Callers draw from the buffer at once, so a failed allocation cannot be
  // handed back: the run ends here with a clear word.
  if (!sprite)
    abandonRun("Not enough memory for a sprite", ABANDON_ON_SCREEN);
  if (bytes == 0)
    return sprite;

  uint8_t* out = sprite;
  for (int32_t r = 0; r < height; ++r) {
    const uint8_t* row = source + static_cast<int64_t>(r) * sourceStride;
    for (int32_t repeat = 0; repeat < scale; ++repeat) {
      for (int32_t k = 0; k < width; ++k) {
        for (int32_t s = 0; s < scale; ++s)
          *out++ = row[k];
      }
    }
  }
  return sprite;
}

// The source is either a packed square (sourceStride 0 or less) or a window
// into a wider image; putPixel drops whatever falls off the screen.
void blitSquare(int32_t x, int32_t y, int32_t size, int32_t sourceStride, const uint8_t* source,
                uint8_t transparent) {
  int64_t offset = 0;
  for (int32_t row = y; row < y + size; ++row) {
    for (int32_t column = x; column < x + size; ++column) {
      const uint8_t value = source[offset++];
      if (transparent == 1 && value == 0)
        continue;
      putPixel(column, row, value);
    }
    if (sourceStride > 0)
      offset += sourceStride - size;
  }
}
