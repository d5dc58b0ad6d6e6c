// SPDX-License-Identifier: GPL-2.0-or-later
// The image and palette records every stage shares.
#pragma once

#include <cstdint>

constexpr int32_t SCREEN_WIDTH = 320;
constexpr int32_t SCREEN_HEIGHT = 200;
constexpr int32_t PICTURE_BYTES = SCREEN_WIDTH * SCREEN_HEIGHT;
constexpr int32_t PALETTE_BYTES = 768;

// 320x200 palette indices, row-major: pixel (x, y) is byte y * 320 + x.
struct Picture {
  uint8_t pixels[PICTURE_BYTES];
};

// 256 entries of red, green, blue in this order, each 0..63.
struct Palette {
  uint8_t components[PALETTE_BYTES];
};
