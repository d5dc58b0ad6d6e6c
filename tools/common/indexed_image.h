// SPDX-License-Identifier: GPL-2.0-or-later
// A 256-colour picture as the title files hold it: indices plus a palette.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct Rgb {
  uint8_t r = 0; // 0..63, as the DAC takes it
  uint8_t g = 0;
  uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct IndexedImage {
  int width = 320;
  int height = 200;
  std::vector<uint8_t> pixels = std::vector<uint8_t>(320 * 200, 0);
  std::array<Rgb, 256> palette{};

  uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
  void set(int x, int y, uint8_t index) {
    if (x >= 0 && y >= 0 && x < width && y < height)
      pixels[static_cast<size_t>(y * width + x)] = index;
  }
};
