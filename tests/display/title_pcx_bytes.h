// SPDX-License-Identifier: GPL-2.0-or-later
// Builds title files byte by byte: a 128-byte PCX header with Xmax and Ymax,
// the encoded pixels, and the 768-byte palette at the end.
#pragma once

#include <cstdint>
#include <vector>

struct TitleFileBytes {
  uint16_t xmax = 319;
  uint16_t ymax = 199;
  std::vector<uint8_t> pixels;  // encoded, as stored after the header
  std::vector<uint8_t> palette; // 768 bytes as stored (0..255); empty: none written

  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out(128, 0);
    out[0] = 10; // ZSoft
    out[1] = 5;
    out[2] = 1;
    out[3] = 8;
    out[8] = static_cast<uint8_t>(xmax & 0xFF);
    out[9] = static_cast<uint8_t>(xmax >> 8);
    out[10] = static_cast<uint8_t>(ymax & 0xFF);
    out[11] = static_cast<uint8_t>(ymax >> 8);
    out.insert(out.end(), pixels.begin(), pixels.end());
    if (!palette.empty()) {
      out.push_back(12);
      out.insert(out.end(), palette.begin(), palette.end());
    }
    return out;
  }
};

// A palette of 768 stored bytes where every byte is (i * 5) mod 256.
inline std::vector<uint8_t> rampPaletteBytes() {
  std::vector<uint8_t> p(768);
  for (size_t i = 0; i < p.size(); ++i)
    p[i] = static_cast<uint8_t>(i * 5);
  return p;
}
