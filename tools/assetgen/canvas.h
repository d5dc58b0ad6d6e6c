// SPDX-License-Identifier: GPL-2.0-or-later
// Drawing helpers for the title pictures: palette ramps, ordered dithering,
// value noise and a fixed random generator.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/common/indexed_image.h"

struct RampStop {
  double at; // 0..1 along the ramp
  Rgb colour;
};

// A run of palette entries [first, first + count) blended through the stops.
struct Ramp {
  int first;
  int count;
};

Ramp paintRamp(IndexedImage& image, int first, int count, const std::vector<RampStop>& stops);

// The index for t in 0..1 along the ramp, dithered with a 4x4 Bayer matrix at
// pixel (x, y) so smooth shading falls between neighbouring entries.
uint8_t ditherRamp(const Ramp& ramp, double t, int x, int y);

// Smooth noise in 0..1 summed over octaves of halving cell size, the same
// for the same seed.
double fractalNoise(double x, double y, int octaves, uint32_t seed);

class Random {
public:
  explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t next();
  double unit() { return next() / 4294967296.0; } // 0 <= unit < 1
  int below(int n) { return static_cast<int>(unit() * n); }

private:
  uint64_t state_;
};

double clamp01(double v);
double smoothstep(double edge0, double edge1, double v);
