// SPDX-License-Identifier: GPL-2.0-or-later
// PNG files read back by the tests: as stored (colour type, palette, rows of
// indices or colours), or converted to 24-bit RGB whatever they store.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

struct StoredPng {
  unsigned width = 0;
  unsigned height = 0;
  int colourType = -1; // PNG_COLOR_TYPE_...
  std::vector<png_color> palette;
  std::vector<std::vector<uint8_t>> rows;
};

// False when the file cannot be read as a PNG.
bool readStoredPng(const std::string& path, StoredPng& out);

struct RgbPng {
  int width = 0; // 0 when the file cannot be read as a PNG
  int height = 0;
  std::vector<uint8_t> rgb;
};

RgbPng readRgbPng(const std::string& path);
