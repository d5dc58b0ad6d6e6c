// SPDX-License-Identifier: GPL-2.0-or-later
// The machine's screen as the VGA scans it out, as an indexed picture in its
// own palette: 320x200 in 256 colours in mode 13h; in text mode 80x25 cells
// of the 8x16 font in the 16 text colours, each cell 8 or 9 pixels wide (the
// VGA's 9-dot cells leave the 9th column blank, except that the line-drawing
// characters 0xC0-0xDF repeat their 8th column there).
#pragma once

#include <cstdint>
#include <vector>

constexpr int TEXT_CELL_HEIGHT = 16;
constexpr int TEXT_CELL_NARROW = 8; // the 640x400 frames of the headless runner
constexpr int TEXT_CELL_WIDE = 9;   // 720x400, as the monitor showed text

struct ScreenPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;   // row-major, width * height (text mode)
  const uint8_t* rows = nullptr; // pixels, or the machine's own memory
  int colourCount = 0;           // 256 or 16
  uint8_t palette[256 * 3] = {}; // 8-bit red, green, blue
  uint32_t colours[256] = {};    // the same as 0x00RRGGBB
};

// Takes the machine's screen as it stands.
void takeScreenPicture(ScreenPicture& picture, int textCellWidth = TEXT_CELL_WIDE);

// What the picture shows: the mode, the screen memory in use and the DAC.
// Two snapshots compare equal exactly when the pictures do.
void snapshotScreenState(std::vector<uint8_t>& state);

// A 6-bit DAC component as 8 bits.
inline uint8_t dacTo8(uint8_t c) {
  return static_cast<uint8_t>(((c & 63) << 2) | ((c & 63) >> 4));
}
