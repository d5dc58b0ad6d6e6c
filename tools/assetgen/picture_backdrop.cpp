// Picture 5: the mosaic behind stage 2 and the source of its ripple; its
// palette also carries the scene's six face shades and the sprites' colours.
#include <algorithm>
#include <cmath>

#include "canvas.h"
#include "pictures.h"
#include "sprite_colours.h"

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
  // Face shades, in the order of the scene's facings: +x, -x, +y (ceilings),
  // -y (floors), +z, -z. Steel lit from above and a little from the front.
  const std::array<Rgb, 6> faces = {Rgb{28, 32, 44}, Rgb{18, 22, 34}, Rgb{9, 10, 18},
                                    Rgb{44, 46, 52}, Rgb{14, 16, 28}, Rgb{36, 40, 54}};
  for (size_t i = 0; i < faces.size(); ++i)
    img.palette[FACE_SHADE_FIRST + i] = faces[i];
  paintSpriteColours(img);

  // A cyclic spectrum for the plasma and a grey ramp for the tile bevels.
  const Ramp plasma = paintRamp(img, 100, 128,
                                {{0, {50, 6, 20}},
                                 {0.14, {63, 30, 6}},
                                 {0.28, {63, 56, 14}},
                                 {0.42, {20, 50, 16}},
                                 {0.57, {6, 40, 50}},
                                 {0.71, {12, 14, 56}},
                                 {0.86, {40, 8, 52}},
                                 {1, {50, 6, 20}}});
  const Ramp bevel =
      paintRamp(img, 228, 28, {{0, {4, 2, 10}}, {0.5, {26, 22, 34}}, {1, {60, 58, 63}}});

  constexpr int tile = 8;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int tx = x % tile;
      const int ty = y % tile;
      const double cx = x - tx + tile / 2.0;
      const double cy = y - ty + tile / 2.0;
      // The plasma, sampled once per tile with a fine swirl inside each.
      const double v = std::sin(cx / 23.0) + std::sin(cy / 17.0 + cx / 41.0) +
                       std::sin(std::hypot(cx - 160, cy - 100) / 14.0) + std::sin((cx + cy) / 31.0);
      const double inner = 0.05 * std::sin((tx - ty) * 0.9);
      const double hue = std::fmod((v + 4) / 8.0 * 1.5 + inner + 10.0, 1.0);
      if (tx == 0 || ty == 0) {
        img.set(x, y, ditherRamp(bevel, 0.85, x, y)); // lit upper-left edge
      } else if (tx == tile - 1 || ty == tile - 1) {
        img.set(x, y, ditherRamp(bevel, 0.1, x, y)); // shaded lower-right edge
      } else {
        img.set(x, y,
                static_cast<uint8_t>(plasma.first + static_cast<int>(hue * (plasma.count - 1))));
      }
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
