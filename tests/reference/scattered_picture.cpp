// SPDX-License-Identifier: GPL-2.0-or-later
#include "reference/scattered_picture.h"

#include <cstddef>
#include <cstdint>

// Builds a repeatable test picture: the palette bytes and the packed colours come from one
// formula, the pixel indices from a generator with a fixed seed, so the same arguments give the
// same picture.
ScreenPicture scatteredPicture(int width, int height, int count) {
  ScreenPicture p;
  p.width = width;
  p.height = height;
  p.colourCount = count;
  for (int i = 0; i < count; ++i) {
    // % binds before + and -, so red stays within 40..255, green within 56..255 and blue within
    // 30..255.
    const uint8_t rgb[3] = {static_cast<uint8_t>(40 + i * 37 % 216),
                            static_cast<uint8_t>(255 - i * 53 % 200),
                            static_cast<uint8_t>(30 + i * 91 % 226)};
    for (int k = 0; k < 3; ++k)
      p.palette[i * 3 + k] = rgb[k];
    p.colours[i] = (uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2];
  }
  p.pixels.resize(static_cast<size_t>(width) * height);
  uint32_t seed = 12345;
  for (uint8_t& px : p.pixels) {
    seed = seed * 1103515245u + 12345u;
    px = static_cast<uint8_t>((seed >> 16) % static_cast<uint32_t>(count));
  }
  p.rows = p.pixels.data();
  return p;
}
