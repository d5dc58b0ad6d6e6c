/*
 * Turns the machine's current screen into a 640x400 RGB image. renderScreenImage sizes the buffer,
 * then the video mode picks one of two renderers, each of which fills every byte. Both first
 * convert the DAC colours they need to 8 bits, then look up each pixel in that small table. They
 * only read the machine, so rendering costs no emulated time and changes no state.
 */
#include "platform/pc/screen_image.h"

#include "platform/pc/console_font.h"
#include "platform/pc/machine.h"
#include "platform/pc/vga_defaults.h"

namespace {

void renderGraphics(uint8_t* out) {
  uint8_t colours[256][3];
  for (int i = 0; i < 256; ++i) {
    for (int k = 0; k < 3; ++k)
      colours[i][k] = dacTo8(machineDac()[i * 3 + k]);
  }
  for (int y = 0; y < 200; ++y) {
    uint8_t* row = out + static_cast<size_t>(y * 2) * SCREEN_IMAGE_WIDTH * 3;
    for (int x = 0; x < 320; ++x) {
      const uint8_t* c = colours[machineVideoMemory()[y * 320 + x]];
      for (int d = 0; d < 2; ++d) {
        uint8_t* p = row + (x * 2 + d) * 3;
        p[0] = c[0];
        p[1] = c[1];
        p[2] = c[2];
      }
    }
    // The finished line is copied to the one below, doubling the height; the loop's step of two
    // output lines leaves room for it.
    std::copy(row, row + SCREEN_IMAGE_WIDTH * 3, row + SCREEN_IMAGE_WIDTH * 3);
  }
}

void renderText(uint8_t* out) {
  uint8_t colours[16][3];
  for (int c = 0; c < 16; ++c) {
    const int entry = textPaletteEntry(static_cast<uint8_t>(c));
    for (int k = 0; k < 3; ++k)
      colours[c][k] = dacTo8(machineDac()[entry * 3 + k]);
  }
  for (int row = 0; row < TEXT_ROWS; ++row) {
    for (int column = 0; column < TEXT_COLUMNS; ++column) {
      const uint8_t* cellBytes = machineTextMemory() + (row * TEXT_COLUMNS + column) * 2;
      const uint8_t* glyph = tallGlyph(cellBytes[0]);
      const uint8_t* fg = colours[cellBytes[1] & 0x0F];
      // Attribute 0x9E gives foreground 14 and background 1; the blink bit is dropped.
      const uint8_t* bg = colours[(cellBytes[1] >> 4) & 0x07]; // bit 7 is blink
      for (int y = 0; y < 16; ++y) {
        uint8_t* p =
            out + (static_cast<size_t>(row * 16 + y) * SCREEN_IMAGE_WIDTH + column * 8) * 3;
        for (int x = 0; x < 8; ++x, p += 3) {
          const uint8_t* c = (glyph[y] & (0x80 >> x)) ? fg : bg;
          p[0] = c[0];
          p[1] = c[1];
          p[2] = c[2];
        }
      }
    }
  }
}

} // namespace

void renderScreenImage(std::vector<uint8_t>& rgb) {
  rgb.resize(static_cast<size_t>(SCREEN_IMAGE_WIDTH) * SCREEN_IMAGE_HEIGHT * 3);
  if (biosVideoMode() == VIDEO_MODE_GRAPHICS) {
    renderGraphics(rgb.data());
  } else {
    renderText(rgb.data());
  }
}
