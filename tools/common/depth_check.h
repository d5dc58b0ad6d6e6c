// SPDX-License-Identifier: GPL-2.0-or-later
// How far the painter's order of the scene is from what a depth buffer shows:
// the flight replayed through the show's own motion, vertex and face passes,
// every frame drawn once as the stage draws it and once more with the same
// triangles but each pixel won by the nearest face.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One frame of the replay: the stage's image, the depth-buffered one, and the
// pixels counted as a difference (1) after the one-pixel seams are left out.
struct DepthCheckImages {
  int frame = 0;
  const uint8_t* stage = nullptr;
  const uint8_t* depth = nullptr;
  const uint8_t* counted = nullptr;
  const int32_t* paintedFace = nullptr; // the face each pixel shows (-1 none), stage and depth
  const int32_t* nearestFace = nullptr;
};

struct DepthCheckReport {
  std::vector<int> differing; // per drawn frame, in order (frame 0 before the first byte)
  std::vector<int> uncovered; // per drawn frame, pixels of rows 1-199 that no face covers
  int64_t unfaithful = 0;     // pixels where the replayed painter differs from drawFaces
  int worstFrame() const;
  int worstPixels() const;
  int framesOver(int pixels) const;
};

// Pixels of a 320x200 difference mask that lie in some 2x2 block of
// differences: thin lines (the seams where neighbouring faces' truncated
// edges overlap by a pixel) count nothing, patches count every pixel.
int countPatchPixels(const uint8_t* differs, uint8_t* counted);

// One frame as three panels side by side, 968x200 RGB: the stage's frame,
// the depth-buffered one, and the stage's dimmed with the counted pixels red
// and those no face covers green. palette: 256 RGB entries, 8 bits each.
constexpr int DEPTH_PANELS_WIDTH = 320 * 3 + 8;
std::vector<uint8_t> depthCheckPanels(const DepthCheckImages& frame, const uint8_t* palette);

// Replays keys (one command byte per tick) over the scene file; every
// drawn frame is checked. The trigonometric tables must be built.
DepthCheckReport
checkPaintersOrder(const std::string& sceneFile, const std::vector<uint8_t>& keys,
                   const std::function<void(const DepthCheckImages&)>& eachFrame = {});
