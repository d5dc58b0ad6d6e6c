// SPDX-License-Identifier: GPL-2.0-or-later
// A framed picture made into a title picture: quantised to the DAC's 6-bit
// colours, confined to a range of entries.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/common/indexed_image.h"
#include "tools/picture/picture_framing.h"

struct PictureOptions {
  bool dither = false;
  int firstEntry = 0; // the picture's colours go into entries first..last
  int lastEntry = 255;
  bool seeThrough = false;            // pixels less than half opaque become entry 0
  bool keepPalette = false;           // start from basePalette rather than black
  std::array<Rgb, 256> basePalette{}; // 0..63 components
};

struct PictureReport {
  bool scaled = false;      // false for a 320x200 PNG, taken in the show's own pixels
  bool keptIndices = false; // an indexed 320x200 PNG keeps its indices and palette
  int areaX = 0;            // where the picture lies on the screen (Fit leaves bars)
  int areaY = 0;
  int areaWidth = 320;
  int areaHeight = 200;
  int coloursUsed = 0;
  // Largest difference between a component the quantiser chose and what the
  // DAC shows for it: 0 when the choice was made among the DAC's colours.
  int roundingDrift = 0;
  // Mean absolute difference per component (0..255) against the framed
  // picture, see-through pixels left out.
  double meanError = 0;
};

// False with a reason when the options cannot be met.
bool convertPicture(const FramedPicture& picture, const PictureOptions& options, IndexedImage& out,
                    PictureReport& report, std::string& error);

// A title file's palette as the show reads it: the last 768 bytes, shifted
// right by 2. False when the file is too short to be a title picture.
bool titlePaletteOf(const std::vector<uint8_t>& bytes, std::array<Rgb, 256>& palette);
