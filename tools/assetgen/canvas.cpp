// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/assetgen/canvas.h"

#include <algorithm>
#include <cmath>

// Colour and noise arithmetic for painting indexed pictures. paintRamp fills a run of the palette
// and returns the Ramp that ditherRamp later turns into pixel indices. The noise depends only on
// position and seed, while Random carries state from call to call.
double clamp01(double v) {
  return std::clamp(v, 0.0, 1.0);
}

// The edges must differ, as their distance divides. With edges 0 and 2, v = 0.5 gives t = 0.25 and
// a result of 0.15625.
double smoothstep(double edge0, double edge1, double v) {
  const double t = clamp01((v - edge0) / (edge1 - edge0));
  return t * t * (3 - 2 * t);
}

// Stops must be present and in ascending order of at. A single stop fills the run with its colour,
// since a and b are then the same.
Ramp paintRamp(IndexedImage& image, int first, int count, const std::vector<RampStop>& stops) {
  for (int i = 0; i < count; ++i) {
    const double t = count == 1 ? 0.0 : static_cast<double>(i) / (count - 1);
    size_t k = 0;
    while (k + 2 < stops.size() && t > stops[k + 1].at)
      ++k;
    const RampStop& a = stops[k];
    const RampStop& b = stops[std::min(k + 1, stops.size() - 1)];
    const double f = b.at > a.at ? clamp01((t - a.at) / (b.at - a.at)) : 0.0;
    auto mix = [f](uint8_t p, uint8_t q) {
      return static_cast<uint8_t>(std::lround(p + (q - p) * f));
    };
    image.palette[static_cast<size_t>(first + i)] = {
        mix(a.colour.r, b.colour.r), mix(a.colour.g, b.colour.g), mix(a.colour.b, b.colour.b)};
  }
  return {first, count};
}

// With 5 entries, t = 0.6 gives level 2.4: six of the sixteen matrix places have a threshold below
// 0.4 and take entry 3, the others entry 2.
uint8_t ditherRamp(const Ramp& ramp, double t, int x, int y) {
  static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  const double level = clamp01(t) * (ramp.count - 1);
  const int base = static_cast<int>(level);
  const double threshold = (bayer[y & 3][x & 3] + 0.5) / 16.0;
  const int step = (level - base) > threshold ? 1 : 0;
  return static_cast<uint8_t>(ramp.first + std::min(base + step, ramp.count - 1));
}

// A state of zero would stay zero; the constructor's + 1 keeps seed 0 from starting there.
uint32_t Random::next() {
  state_ ^= state_ >> 12;
  state_ ^= state_ << 25;
  state_ ^= state_ >> 27;
  return static_cast<uint32_t>((state_ * 0x2545F4914F6CDD1Dull) >> 32);
}

namespace {

double lattice(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return (h & 0xFFFFFF) / 16777215.0;
}

// Smooth noise in 0..1 of cell size 1, the same for the same seed.
double valueNoise(double x, double y, uint32_t seed) {
  // floor, unlike a cast, rounds down below zero too: -0.25 falls in cell -1 at 0.75, so the noise
  // runs on smoothly across zero.
  const double fx = std::floor(x);
  const double fy = std::floor(y);
  const int ix = static_cast<int>(fx);
  const int iy = static_cast<int>(fy);
  double tx = x - fx;
  double ty = y - fy;
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  const double a = lattice(ix, iy, seed);
  const double b = lattice(ix + 1, iy, seed);
  const double c = lattice(ix, iy + 1, seed);
  const double d = lattice(ix + 1, iy + 1, seed);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

} // namespace

double fractalNoise(double x, double y, int octaves, uint32_t seed) {
  double sum = 0;
  double weight = 0;
  double amplitude = 1;
  for (int o = 0; o < octaves; ++o) {
    sum += valueNoise(x, y, seed + static_cast<uint32_t>(o) * 101u) * amplitude;
    weight += amplitude;
    amplitude *= 0.5;
    x *= 2;
    y *= 2;
  }
  // Dividing by the summed weights, 1.75 for three octaves, keeps the result in 0..1; octaves must
  // be at least 1.
  return sum / weight;
}
