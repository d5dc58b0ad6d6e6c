// SPDX-License-Identifier: GPL-2.0-or-later
// Pictures for the picture tools' tests, as third parties make them: PNGs
// with alpha, JPEGs of every kind libjpeg writes, photograph-like colour
// fields with grain at any size, pixel-art sprite sheets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RgbaPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba; // 8 bits a component, rows top first

  const uint8_t* at(int x, int y) const {
    return &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) *
                 4];
  }
  uint8_t* at(int x, int y) {
    return &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) *
                 4];
  }
};

// Smooth colour fields with a fine grain of +-6, as a photograph has: far
// more than 256 colours. Opaque.
RgbaPicture photographLikePicture(int width, int height, uint32_t seed = 12345);

// RGBA, true colour with alpha (8 bits a component), plain or interlaced.
void writeRgbaPng(const std::string& path, const RgbaPicture& picture, bool interlaced = false);

enum class JpegKind { Baseline, Progressive, Grey, AdobeCmyk };

// The picture's colours (alpha dropped) as a JPEG of the given quality.
void writeJpeg(const std::string& path, const RgbaPicture& picture, int quality = 95,
               JpegKind kind = JpegKind::Baseline);
