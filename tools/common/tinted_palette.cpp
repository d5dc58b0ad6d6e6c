// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/common/tinted_palette.h"

#include "intro/palette_tint.h"

std::array<Rgb, 256> tintedPalette(const std::array<Rgb, 256>& palette) {
  Palette dac{};
  for (size_t i = 0; i < palette.size(); ++i) {
    // tintPalette changes a flat palette in place, so the colours are copied into one first, three
    // components each: colour 5 goes to 15, 16 and 17. The caller's palette stays as it was.
    dac.components[3 * i] = palette[i].r;
    dac.components[3 * i + 1] = palette[i].g;
    dac.components[3 * i + 2] = palette[i].b;
  }
  tintPalette(dac);
  std::array<Rgb, 256> out{};
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = {dac.components[3 * i], dac.components[3 * i + 1], dac.components[3 * i + 2]};
  return out;
}
