// What the monitor shows: the machine's screen as 24-bit RGB.
#pragma once

#include <cstdint>
#include <vector>

// Every mode is shown at 640x400: mode 13h pixels doubled, text mode as
// 80x25 cells of the 8x16 font.
constexpr int SCREEN_IMAGE_WIDTH = 640;
constexpr int SCREEN_IMAGE_HEIGHT = 400;

// Fills rgb with SCREEN_IMAGE_WIDTH * SCREEN_IMAGE_HEIGHT * 3 bytes.
void renderScreenImage(std::vector<uint8_t>& rgb);

// A 6-bit DAC component as 8 bits.
inline uint8_t dacTo8(uint8_t c) {
  return static_cast<uint8_t>(((c & 63) << 2) | ((c & 63) >> 4));
}
