// SPDX-License-Identifier: GPL-2.0-or-later
#include "intro/palette_tint.h"

namespace {

constexpr uint8_t TINT_STEP = 10;
constexpr uint8_t COMPONENT_MAX = 63;

// A result of 1 never occurs: 11 gives 0, 12 gives 2.
uint8_t darken(uint8_t c) {
  return c <= TINT_STEP + 1 ? 0 : static_cast<uint8_t>(c - TINT_STEP);
}

// 52 gives 62, while 53 and above stop at 63.
uint8_t brighten(uint8_t c) {
  return c >= COMPONENT_MAX - TINT_STEP ? COMPONENT_MAX : static_cast<uint8_t>(c + TINT_STEP);
}

} // namespace

// Changes accumulate: a second call shifts the already tinted entries again.
void tintPalette(Palette& palette) {
  for (int e = TINT_FIRST_ENTRY; e < PALETTE_BYTES / 3; ++e) {
    uint8_t* rgb = &palette.components[e * 3];
    rgb[0] = darken(rgb[0]);
    rgb[1] = brighten(rgb[1]);
    rgb[2] = darken(rgb[2]);
  }
}
