// SPDX-License-Identifier: GPL-2.0-or-later
// Picture 5: the mosaic behind stage 2 and the source of its ripple; its
// palette also carries the scene's six face shades and the sprites' colours.
#include <algorithm>
#include <cmath>

#include "tools/assetgen/canvas.h"
#include "tools/assetgen/pictures.h"
#include "tools/assetgen/sprite_colours.h"
#include "tools/common/scene_shades.h"

void paintSpriteColours(IndexedImage& image) {
  auto& p = image.palette;
  p[SPRITE_BLACK] = {2, 2, 5};
  p[SPRITE_DARK] = {10, 12, 20};
  p[SPRITE_MID] = {24, 26, 36};
  p[SPRITE_WHITE] = {63, 63, 63};
  p[SPRITE_LIGHT] = {46, 48, 56};
  p[SPRITE_ORANGE] = {63, 38, 4};
  p[SPRITE_DEEP_ORANGE] = {44, 18, 2};
  p[SPRITE_YELLOW] = {63, 58, 18};
  p[SPRITE_RED] = {52, 8, 8};
  p[SPRITE_PINK] = {63, 40, 42};
  p[SPRITE_BLUE] = {12, 22, 52};
  p[SPRITE_SKY] = {30, 48, 63};
  p[SPRITE_SHINE] = {56, 60, 63};
}

IndexedImage paintRippleBackdrop() {
  IndexedImage img;
  for (size_t i = 0; i < SHOW_SCENE_SHADES.size(); ++i)
    img.palette[FACE_SHADE_FIRST + i] = SHOW_SCENE_SHADES[i];
  paintSpriteColours(img);

  // 32 hues, each in four brightness steps for the pillow shading of the
  // tiles, then a grey ramp for the grout and the medallion.
  constexpr int hues = 32;
  constexpr int steps = 4;
  IndexedImage hueRamp;
  const Ramp base = paintRamp(hueRamp, 0, hues,
                              {{0, {6, 8, 40}},
                               {0.2, {10, 26, 58}},
                               {0.4, {34, 12, 54}},
                               {0.6, {58, 10, 40}},
                               {0.8, {63, 34, 8}},
                               {1, {63, 56, 20}}});
  for (int h = 0; h < base.count; ++h) {
    const Rgb c = hueRamp.palette[static_cast<size_t>(h)];
    for (int k = 0; k < steps; ++k) {
      const double scale = 0.5 + 0.17 * k;
      const double lift = k == steps - 1 ? 8 : 0;
      auto shade = [&](uint8_t v) {
        return static_cast<uint8_t>(std::min(63.0, std::round(v * scale + lift)));
      };
      img.palette[static_cast<size_t>(TINT_FIRST + h * steps + k)] = {shade(c.r), shade(c.g),
                                                                      shade(c.b)};
    }
  }
  const Ramp bevel = paintRamp(img, TINT_FIRST + hues * steps, 256 - TINT_FIRST - hues * steps,
                               {{0, {4, 2, 10}}, {0.5, {28, 24, 36}}, {1, {62, 60, 63}}});

  static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  constexpr int tile = 8;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int tx = x % tile;
      const int ty = y % tile;
      const double cx = x - tx + tile / 2.0;
      const double cy = y - ty + tile / 2.0;
      // Plasma sampled once per tile picks its hue.
      const double v = std::sin(cx / 29.0) + std::sin(cy / 19.0 + cx / 53.0) +
                       std::sin(std::hypot(cx - 160, cy - 100) / 16.0) + std::sin((cx - cy) / 37.0);
      const double hue = clamp01((v + 3.2) / 6.4) * (hues - 1);
      const double threshold = (bayer[y & 3][x & 3] + 0.5) / 16.0;
      if (tx == 0 || ty == 0) {
        img.set(x, y, ditherRamp(bevel, 0.2, x, y)); // grout
        continue;
      }
      // Each tile is a cushion lit from the upper left.
      const double u = (tx - 0.5) / (tile - 1.0) - 0.5;
      const double w = (ty - 0.5) / (tile - 1.0) - 0.5;
      const double light = clamp01(0.62 - 0.9 * (u + w) - 0.9 * (u * u + w * w));
      const int h =
          std::min(hues - 1, static_cast<int>(hue) + ((hue - std::floor(hue)) > threshold ? 1 : 0));
      const double level = light * (steps - 1);
      const int k = std::min(steps - 1, static_cast<int>(level) +
                                            ((level - std::floor(level)) > threshold ? 1 : 0));
      img.set(x, y, static_cast<uint8_t>(TINT_FIRST + h * steps + k));
    }
  }
  // A bevelled ring medallion in the centre, where the ripple starts.
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const double d = std::hypot(x - 160, y - 100);
      if (d > 62 && d < 74) {
        const double a = std::atan2(y - 100, x - 160);
        const double across = (d - 68) / 6.0;
        const double t = 0.5 - 0.45 * across * std::sin(a + 0.8) + 0.3 * std::cos(a + 2.4);
        img.set(x, y, ditherRamp(bevel, t, x, y));
      }
    }
  }
  return img;
}
