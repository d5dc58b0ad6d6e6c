// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/viewer/screen_picture.h"

#include <cstring>

#include "platform/pc/console_font.h"
#include "platform/pc/machine.h"
#include "platform/pc/vga_defaults.h"

namespace {

// Turns the machine's screen into palette indices with their colours, or into flat bytes of its
// state. Graphics mode passes on the video memory pointer, while text is drawn cell by cell into
// the picture's own buffer. Both set their colours through one helper, which keeps the palette
// bytes and the packed 0x00RRGGBB values in step.
void setColour(ScreenPicture& picture, int index, const uint8_t* dac) {
  for (int k = 0; k < 3; ++k)
    picture.palette[index * 3 + k] = dacTo8(dac[k]);
  const uint8_t* p = picture.palette + index * 3;
  picture.colours[index] = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

void takeText(ScreenPicture& picture, int cellWidth) {
  picture.width = TEXT_COLUMNS * cellWidth;
  picture.height = TEXT_ROWS * TEXT_CELL_HEIGHT;
  picture.colourCount = 16;
  // A text colour is not a DAC index itself: it goes through its palette entry, which picks the
  // three DAC bytes.
  for (int c = 0; c < 16; ++c)
    setColour(picture, c, machineDac() + textPaletteEntry(static_cast<uint8_t>(c)) * 3);
  picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
  for (int row = 0; row < TEXT_ROWS; ++row) {
    for (int column = 0; column < TEXT_COLUMNS; ++column) {
      const uint8_t* cell = machineTextMemory() + (row * TEXT_COLUMNS + column) * 2;
      const uint8_t* glyph = tallGlyph(cell[0]);
      // Attribute 0x9F gives foreground 15 and background 1.
      const uint8_t fg = cell[1] & 0x0F;
      const uint8_t bg = (cell[1] >> 4) & 0x07; // bit 7 is blink
      const bool lineDrawing = cell[0] >= 0xC0 && cell[0] <= 0xDF;
      for (int y = 0; y < TEXT_CELL_HEIGHT; ++y) {
        uint8_t* p = picture.pixels.data() +
                     static_cast<size_t>(row * TEXT_CELL_HEIGHT + y) * picture.width +
                     column * cellWidth;
        for (int x = 0; x < 8; ++x)
          p[x] = (glyph[y] & (0x80 >> x)) ? fg : bg;
        // A ninth column repeats the eighth for line-drawing characters, so that horizontal lines
        // join between cells; other characters get background there as a gap.
        if (cellWidth > 8)
          p[8] = lineDrawing && (glyph[y] & 1) ? fg : bg;
      }
    }
  }
  // Set after the resize, which may have moved the buffer.
  picture.rows = picture.pixels.data();
}

} // namespace

void takeScreenPicture(ScreenPicture& picture, int textCellWidth) {
  if (biosVideoMode() != VIDEO_MODE_GRAPHICS) {
    takeText(picture, textCellWidth);
    return;
  }
  picture.width = VGA_WIDTH;
  picture.height = VGA_HEIGHT;
  picture.colourCount = 256;
  for (int i = 0; i < 256; ++i)
    setColour(picture, i, machineDac() + i * 3);
  // No copy is made here, so the rows change whenever that memory does.
  picture.rows = machineVideoMemory();
}

// Layout: the mode byte, the screen memory of that mode, then the DAC. The length depends on the
// mode, so read the first byte before finding the DAC.
void snapshotScreenState(std::vector<uint8_t>& state) {
  const bool graphics = biosVideoMode() == VIDEO_MODE_GRAPHICS;
  const uint8_t* screen = graphics ? machineVideoMemory() : machineTextMemory();
  const size_t bytes = graphics ? VGA_BYTES : MACHINE_TEXT_BYTES;
  state.resize(1 + bytes + MACHINE_DAC_BYTES);
  state[0] = biosVideoMode();
  std::memcpy(state.data() + 1, screen, bytes);
  std::memcpy(state.data() + 1 + bytes, machineDac(), MACHINE_DAC_BYTES);
}
