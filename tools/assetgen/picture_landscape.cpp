// SPDX-License-Identifier: GPL-2.0-or-later
// Picture 3: mountains at dusk over a still lake.
#include <algorithm>
#include <cmath>

#include "tools/assetgen/canvas.h"
#include "tools/assetgen/pictures.h"

namespace {

// Chooses a ramp and a position on it for each pixel above the shore, testing near, middle and far
// range, then sun, cloud and sky, so the first match hides what lies behind. The choice is
// dithered into the image and also stored, because a finished pixel no longer tells its exact ramp
// position. The lake pass reads those stored choices upside down and darkens them, so the upper
// part has to be complete first. The stored pointers refer to ramps local to the painting function
// and must not outlive it.
struct Shade {
  const Ramp* ramp = nullptr;
  double t = 0;
};

// One ridge line of a mountain range, in rows, for every column.
std::vector<double> ridge(double base, double height, double roughness, uint32_t seed) {
  std::vector<double> line(320);
  for (int x = 0; x < 320; ++x) {
    // Ridged noise: sharp crests where the smooth noise folds over.
    const double n = 1.0 - std::fabs(2.0 * fractalNoise(x / 90.0, 0.5, 5, seed) - 1.0);
    // An exponent above 1 narrows the peaks: with 1.6, an n of 0.5 drops to 0.33, while 1 still
    // reaches the full height. A negative n would give no number here, so the noise has to stay
    // within 0 to 1.
    const double peaks = std::pow(n, roughness);
    line[static_cast<size_t>(x)] = base - height * peaks;
  }
  return line;
}

} // namespace

IndexedImage paintLandscape() {
  IndexedImage img;
  const Ramp sky = paintRamp(img, 16, 64,
                             {{0, {2, 2, 12}},
                              {0.35, {10, 8, 30}},
                              {0.65, {36, 14, 36}},
                              {0.85, {60, 30, 24}},
                              {1, {63, 52, 30}}});
  const Ramp cloud =
      paintRamp(img, 80, 32, {{0, {12, 6, 22}}, {0.6, {46, 18, 34}}, {1, {63, 40, 36}}});
  const Ramp far =
      paintRamp(img, 112, 24, {{0, {18, 10, 30}}, {0.7, {34, 20, 40}}, {1, {58, 46, 52}}});
  const Ramp mid = paintRamp(img, 136, 24, {{0, {8, 4, 18}}, {1, {22, 12, 30}}});
  const Ramp near = paintRamp(img, 160, 24, {{0, {1, 1, 5}}, {1, {8, 5, 14}}});
  const Ramp sun =
      paintRamp(img, 184, 24, {{0, {63, 30, 8}}, {0.7, {63, 52, 20}}, {1, {63, 63, 44}}});

  constexpr int shore = 150;
  const auto farLine = ridge(128, 80, 1.6, 21);
  // With its base at row 140 this range fills any gap the near one leaves, so no sky shows between
  // row 140 and the shore.
  const auto midLine = ridge(140, 46, 1.3, 33);
  const auto nearLine = ridge(152, 30, 1.1, 47);
  const double sunX = 214, sunY = 58, sunR = 20;

  std::vector<Shade> scene(320 * shore);
  for (int y = 0; y < shore; ++y) {
    for (int x = 0; x < 320; ++x) {
      Shade s;
      const auto cx = static_cast<size_t>(x);
      const double d = std::hypot(x - sunX, y - sunY);
      // Slopes that face the sun (to the right) catch its light; each
      // range fades into the haze toward its foot.
      auto facing = [&](const std::vector<double>& line) {
        // The index is unsigned, so subtracting 4 near the left edge would wrap round; both ends
        // are held inside the line instead.
        const size_t l = cx >= 4 ? cx - 4 : 0;
        const size_t r = std::min<size_t>(319, cx + 4);
        return clamp01(0.5 + (line[l] - line[r]) / 14.0);
      };
      if (y >= nearLine[cx]) {
        s = {&near, 0.25 + 0.35 * facing(nearLine) - 0.01 * (y - nearLine[cx]) +
                        0.15 * fractalNoise(x / 7.0, y / 7.0, 3, 5)};
      } else if (y >= midLine[cx]) {
        s = {&mid, 0.2 + 0.5 * facing(midLine) + 0.2 * fractalNoise(x / 10.0, y / 5.0, 3, 9) -
                       0.006 * (y - midLine[cx])};
      } else if (y >= farLine[cx]) {
        // Snow reaches down about 22% of the peak's height above row 128, so a 60-row peak gets
        // some 13 rows and low hills hardly any.
        const double height = 128 - farLine[cx];
        const bool snow =
            y - farLine[cx] < height * 0.22 + 2 * fractalNoise(x / 5.0, y / 5.0, 2, 4);
        s = {&far, (snow ? 0.55 : 0.15) + 0.4 * facing(farLine) +
                       0.15 * fractalNoise(x / 8.0, y / 4.0, 3, 13) - 0.004 * (y - farLine[cx])};
      } else if (d < sunR) {
        // Runs from 1.0 at the top of the disc to 0.23 at its bottom, 40 rows lower.
        s = {&sun, 1.0 - (y - (sunY - sunR)) / (2.6 * sunR)};
      } else {
        // Streaks of cloud lit from below by the low sun.
        const double streak = fractalNoise(x / 90.0, y / 7.0, 4, 3);
        const double band = smoothstep(0.52, 0.7, streak) * smoothstep(20, 60, y) * (1 - y / 160.0);
        if (band > 0.25) {
          s = {&cloud, band + 0.4 * std::exp(-d / 90.0)};
        } else {
          s = {&sky, y / 140.0 + 0.35 * std::exp(-d / 60.0)};
        }
      }
      scene[static_cast<size_t>(y * 320 + x)] = s;
      img.set(x, y, ditherRamp(*s.ramp, s.t, x, y));
    }
  }
  // The lake mirrors it all, darker, broken by slow ripples.
  for (int y = shore; y < 200; ++y) {
    const double depth = (y - shore + 1) / 50.0;
    for (int x = 0; x < 320; ++x) {
      const double wobble = 2.5 * depth * std::sin(y * 1.7 + 2 * std::sin(x / 23.0));
      const int sx = std::clamp(static_cast<int>(x + wobble), 0, 319);
      // Row 150 mirrors row 149 and row 199 mirrors row 100, so nothing above row 100, the sun's
      // disc included, appears in the water.
      const int sy = std::clamp(2 * shore - y - 1, 0, shore - 1);
      const Shade& s = scene[static_cast<size_t>(sy * 320 + sx)];
      const double ripple = 0.08 * std::sin(y * 2.3 + x / 15.0);
      // The factor falls from about 0.72 at the shore to 0.52 at the bottom edge, on the same ramp
      // as the mirrored pixel.
      img.set(x, y, ditherRamp(*s.ramp, s.t * (0.72 - 0.2 * depth) + ripple, x, y));
    }
  }
  return img;
}
