// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/pc/vga_defaults.h"

#include <cstring>

#include "platform/pc/pc.h"

namespace {

// The attribute controller's 16 colours as EGA colour numbers (colour 6 is
// brown, 20; colours 8-15 the bright ones, 56-63): the text mode shows them
// through the DAC, mode 13h loads them into entries 0-15.
constexpr uint8_t ATTRIBUTE_COLOURS[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

// As shown: text-mode-ega-dac (text mode shows the EGA's 64 colours, the rest black)
// The 64 colours of the EGA: bits 0-2 add 42 to blue, green, red, bits 3-5
// add 21.
void egaColour(int i, uint8_t* rgb) {
  rgb[0] = static_cast<uint8_t>(42 * ((i >> 2) & 1) + 21 * ((i >> 5) & 1));
  rgb[1] = static_cast<uint8_t>(42 * ((i >> 1) & 1) + 21 * ((i >> 4) & 1));
  rgb[2] = static_cast<uint8_t>(42 * (i & 1) + 21 * ((i >> 3) & 1));
}

// As shown: vga-standard-palette (mode 13h starts with the VGA's own palette)
// One hue wheel of the mode 13h palette: 24 colours from blue through red,
// green and back, between the levels of one intensity and saturation.
void hueWheel(const uint8_t level[5], uint8_t* dac) {
  const uint8_t lo = level[0];
  const uint8_t hi = level[4];
  int n = 0;
  auto put = [&](uint8_t r, uint8_t g, uint8_t b) {
    dac[n * 3] = r;
    dac[n * 3 + 1] = g;
    dac[n * 3 + 2] = b;
    ++n;
  };
  for (int k = 0; k < 4; ++k)
    put(level[k], lo, hi); // blue -> magenta
  for (int k = 4; k > 0; --k)
    put(hi, lo, level[k]); // magenta -> red
  for (int k = 0; k < 4; ++k)
    put(hi, level[k], lo); // red -> yellow
  for (int k = 4; k > 0; --k)
    put(level[k], hi, lo); // yellow -> green
  for (int k = 0; k < 4; ++k)
    put(lo, hi, level[k]); // green -> cyan
  for (int k = 4; k > 0; --k)
    put(lo, level[k], hi); // cyan -> blue
}

void graphicsDac(uint8_t* dac) {
  for (int i = 0; i < 16; ++i)
    egaColour(ATTRIBUTE_COLOURS[i], dac + i * 3);
  static const uint8_t grey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) {
    dac[(16 + i) * 3] = dac[(16 + i) * 3 + 1] = dac[(16 + i) * 3 + 2] = grey[i];
  }
  static const uint8_t levels[9][5] = {
      {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
  };
  for (int w = 0; w < 9; ++w)
    hueWheel(levels[w], dac + (32 + w * 24) * 3);
  // Entries 248-255 are black.
}

} // namespace

void loadDefaultDac(uint8_t mode, uint8_t* dac) {
  std::memset(dac, 0, 768);
  if (mode == VIDEO_MODE_GRAPHICS) {
    graphicsDac(dac);
    return;
  }
  for (int i = 0; i < 64; ++i)
    egaColour(i, dac + i * 3);
}

uint8_t textPaletteEntry(uint8_t colour) {
  return ATTRIBUTE_COLOURS[colour & 15];
}
