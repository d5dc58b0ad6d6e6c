// SPDX-License-Identifier: GPL-2.0-or-later
// Picture 7: penguins on an ice floe under the northern lights.
#include <algorithm>
#include <cmath>

#include "tools/assetgen/canvas.h"
#include "tools/assetgen/lettering.h"
#include "tools/assetgen/pictures.h"

namespace {

// Paints one scene from back to front into a single indexed image: sky with moon and aurora,
// stars, sea, floe, penguins, and finally the lettering. Each step writes over what lies behind
// it, so the order of the blocks is the depth order. The ramps take separate spans of the palette,
// which lets the star step tell plain sky from aurora and moon by index alone. The penguin routine
// derives its proportions from a height, so one routine serves several sizes.
struct Ramps {
  Ramp body, belly, beak;
};

// A penguin standing at (cx, feet), height h, shaded as lit from the left.
void drawPenguin(IndexedImage& img, const Ramps& r, double cx, double feet, double h, double turn) {
  const double bw = h * 0.3;  // body half width
  const double bh = h * 0.36; // body half height
  // Rows grow downward, so subtracting moves up. The body ends 4% of h above the feet line,
  // leaving the feet showing: for feet 158 and h 58 the centre is row 134.8 and the lowest edge
  // row 155.7.
  const double by = feet - bh - h * 0.04;
  const double hr = h * 0.17; // head radius
  const double hy = by - bh * 0.85;
  for (int y = static_cast<int>(hy - hr - 2); y <= static_cast<int>(feet + 2); ++y) {
    for (int x = static_cast<int>(cx - bw - 4); x <= static_cast<int>(cx + bw + 4); ++x) {
      // Feet first, then the body and head over them.
      for (int side : {-1, 1}) {
        // Each foot is an ellipse centred 0.45 of bw from the middle with a half width of 0.38, so
        // a gap remains between the two.
        const double fx = (x - (cx + side * bw * 0.45 + turn * 2)) / (bw * 0.38);
        const double fy = (y - feet) / (h * 0.04);
        if (fx * fx + fy * fy < 1)
          img.set(x, y, ditherRamp(r.beak, 0.5 - 0.3 * fy, x, y));
      }
      const double nx = (x - cx) / bw;
      const double ny = (y - by) / bh;
      const double hx = (x - cx - turn * hr * 0.3) / hr;
      const double hyy = (y - hy) / hr;
      const bool inBody = nx * nx + ny * ny < 1;
      const bool inHead = hx * hx + hyy * hyy < 1;
      if (!inBody && !inHead)
        continue;
      double sx = nx, sy = ny;
      // Where head and body overlap the body's curve wins, so the head is shaded as its own ball
      // only above the body.
      if (inHead && !inBody) {
        sx = hx;
        sy = hyy;
      }
      // Treats the ellipse as a unit ball and recovers the height of the surface toward the viewer
      // from x² + y² + z² = 1.
      const double sz = std::sqrt(std::max(0.0, 1 - sx * sx - sy * sy));
      // The light comes from the upper left and the front, along a vector of almost unit length.
      // At sx -0.6, sy -0.4 the depth is 0.69 and the light about 1.0; surfaces turned away stop
      // at 0.
      const double light = std::max(0.0, -0.6 * sx - 0.4 * sy + 0.7 * sz);
      // The white front of the body, shifted the way the penguin looks.
      const double wx = (x - cx - turn * bw * 0.25) / (bw * 0.68);
      const double wy = (y - by - bh * 0.12) / (bh * 0.86);
      const bool belly = inBody && wx * wx + wy * wy < 1;
      // White cheeks either side of the eye.
      const double ex = (x - cx - turn * hr * 0.3) / (hr * 0.5);
      const double ey = (y - hy - hr * 0.15) / (hr * 0.42);
      // A cheek covers 0.4 to 1.5 on the scale of ex, that is 0.2 to 0.75 head radii from the
      // shifted centre line. A turned head keeps just the cheek on the side it looks toward.
      const bool cheek = inHead && !inBody && std::fabs(std::fabs(ex) - 0.95) < 0.55 &&
                         std::fabs(ey) < 1 && (turn == 0 || ex * turn > 0);
      if (belly || cheek)
        img.set(x, y, ditherRamp(r.belly, 0.25 + 0.75 * light, x, y));
      else
        img.set(x, y, ditherRamp(r.body, 0.1 + 0.8 * light, x, y));
    }
  }
  // Eyes and the beak.
  const double eyeY = hy - hr * 0.1;
  for (int side : {-1, 1}) {
    // A turned head shows one eye, on the side it faces; with turn 0 both are drawn.
    if (turn != 0 && side != (turn > 0 ? 1 : -1))
      continue;
    const int ex = static_cast<int>(std::lround(cx + turn * hr * 0.3 + side * hr * 0.42));
    img.set(ex, static_cast<int>(eyeY), static_cast<uint8_t>(r.body.first));
    if (h > 50)
      img.set(ex + 1, static_cast<int>(eyeY), static_cast<uint8_t>(r.body.first));
  }
  const double beakX = cx + turn * hr * 0.9;
  const double beakY = hy + hr * 0.28;
  for (int y = static_cast<int>(beakY - hr * 0.2); y <= static_cast<int>(beakY + hr * 0.2); ++y) {
    // The half width is largest at beakY and shrinks evenly above and below, which gives a
    // diamond. Dividing by 0.22 while the rows span 0.2 keeps the tips from closing to nothing
    // early.
    const double half = hr * 0.32 * (1 - std::fabs(y - beakY) / (hr * 0.22));
    for (int x = static_cast<int>(beakX - half); x <= static_cast<int>(beakX + half); ++x)
      img.set(x, y, ditherRamp(r.beak, 0.8 - (y - beakY) / hr, x, y));
  }
}

} // namespace

IndexedImage paintFarewell() {
  IndexedImage img;
  // Entry 1 lies below the ramps and serves as the drop shadow of the closing words.
  img.palette[1] = {0, 0, 2};
  const Ramp sky = paintRamp(img, 16, 48, {{0, {0, 0, 4}}, {0.7, {4, 6, 20}}, {1, {10, 16, 32}}});
  const Ramp aurora = paintRamp(
      img, 64, 32, {{0, {4, 8, 20}}, {0.5, {8, 40, 30}}, {0.85, {30, 63, 40}}, {1, {50, 63, 56}}});
  const Ramp moon = paintRamp(img, 96, 16, {{0, {30, 30, 30}}, {1, {63, 63, 54}}});
  const Ramp stars = paintRamp(img, 112, 8, {{0, {12, 14, 24}}, {1, {60, 62, 63}}});
  const Ramp sea = paintRamp(img, 120, 32, {{0, {0, 2, 8}}, {0.6, {4, 12, 28}}, {1, {20, 40, 52}}});
  const Ramp ice =
      paintRamp(img, 152, 32, {{0, {10, 20, 36}}, {0.5, {34, 48, 58}}, {1, {63, 63, 63}}});
  const Ramps penguin{paintRamp(img, 184, 16, {{0, {1, 1, 4}}, {1, {18, 22, 34}}}),
                      paintRamp(img, 200, 16, {{0, {28, 32, 40}}, {1, {63, 63, 63}}}),
                      paintRamp(img, 216, 8, {{0, {40, 14, 0}}, {1, {63, 48, 8}}})};
  const Ramp gold = paintRamp(
      img, 224, 32, {{0, {16, 6, 0}}, {0.45, {50, 30, 4}}, {0.8, {63, 54, 26}}, {1, {63, 63, 52}}});

  constexpr int horizon = 128;
  const double moonX = 258, moonY = 40, moonR = 17;
  for (int y = 0; y < horizon; ++y) {
    for (int x = 0; x < 320; ++x) {
      const double d = std::hypot(x - moonX, y - moonY);
      if (d < moonR) {
        const double crater = fractalNoise(x / 5.0, y / 5.0, 3, 17);
        img.set(
            x, y,
            ditherRamp(moon, 1.0 - 0.5 * crater - 0.3 * (x - moonX + moonR) / (2 * moonR), x, y));
        continue;
      }
      // Curtains of light: a wavy band with vertical rays.
      const double wave = 52 + 18 * std::sin(x / 47.0) + 9 * std::sin(x / 13.0 + 1.3);
      const double band = std::exp(-std::pow((y - wave) / 20.0, 2.0));
      const double rays = 0.5 + 0.5 * std::sin(x / 3.1 + 4 * fractalNoise(x / 30.0, 0.2, 2, 5));
      // Below the wave a second falloff applies, so the light reaches further up than down. With
      // full rays in the middle columns, 20 rows above the wave gives 0.37, still aurora, while 20
      // rows below gives 0.09, which is under the threshold and becomes sky.
      const double curtain = band * (0.45 + 0.55 * rays) * smoothstep(10, 60, x) *
                             (1 - smoothstep(220, 300, x)) *
                             (y < wave ? 1.0 : std::exp(-(y - wave) / 14.0));
      if (curtain > 0.18)
        img.set(x, y, ditherRamp(aurora, curtain, x, y));
      else
        img.set(x, y, ditherRamp(sky, 1.0 - y / 140.0 + 0.4 * std::exp(-d / 40.0), x, y));
    }
  }
  Random rnd(77);
  for (int i = 0; i < 160; ++i) {
    const int x = rnd.below(320);
    const int y = rnd.below(horizon - 10);
    const uint8_t here = img.at(x, y);
    // A star may replace nothing but a sky index, so moon, aurora and earlier stars stay as they
    // are. This holds only while the sky ramp shares no entries with the others.
    if (here >= sky.first && here < sky.first + sky.count)
      img.set(x, y, static_cast<uint8_t>(stars.first + rnd.below(stars.count)));
  }
  // Sea, with the moon's path across it.
  for (int y = horizon; y < 200; ++y) {
    const double depth = (y - horizon) / 72.0;
    for (int x = 0; x < 320; ++x) {
      const double swell = std::sin(y * 1.9 + std::sin(x / 9.0) * 2.0);
      // The moon's path widens from 10 columns at the horizon to nearly 50 at the bottom; the
      // swell test below breaks it into glints on the crests.
      const double path = std::exp(-std::pow((x - moonX) / (10 + 40 * depth), 2.0));
      img.set(
          x, y,
          ditherRamp(sea, 0.15 + 0.35 * depth + 0.12 * swell + 0.5 * path * (swell > 0.3), x, y));
    }
  }
  // The floe: a flat top, a lit front face.
  auto floeTop = [](int x) { return 150 + 4 * std::sin(x / 31.0); };
  for (int x = 20; x < 250; ++x) {
    // Subtracting 6 raises the middle of the floe, and the two smoothsteps let it sink back over
    // 20 columns at either end.
    const double top = floeTop(x) - 6 * smoothstep(20, 40, x) * (1 - smoothstep(230, 250, x));
    const double front = 172 + 3 * std::sin(x / 17.0);
    for (int y = static_cast<int>(top); y < static_cast<int>(front); ++y) {
      const bool face = y > front - 12;
      const double t = face ? 0.35 + 0.25 * fractalNoise(x / 6.0, y / 3.0, 2, 3)
                            : 0.7 + 0.3 * fractalNoise(x / 20.0, y / 5.0, 3, 9) - 0.2 * (x / 320.0);
      img.set(x, y, ditherRamp(ice, t, x, y));
    }
  }
  // The feet rows must land on the ice: under these columns its top edge lies between rows 140 and
  // 148 and its front edge between 169 and 175.
  drawPenguin(img, penguin, 82, 158, 58, 0.0);
  drawPenguin(img, penguin, 136, 156, 44, 1.0);
  drawPenguin(img, penguin, 178, 160, 34, -1.0);
  drawPenguin(img, penguin, 212, 158, 22, 1.0);

  const std::string end = "THE END";
  const double h = 22, wf = 0.8, th = 4.5;
  const Lettering words(end, 20, 12, h, wf, th);
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 200; ++x) {
      // The letter face is tested first, so the shadow, looked up two pixels to the upper left,
      // appears only outside the letters and one pass is enough.
      const LetterShape s = words.at(x, y);
      if (s.inside)
        img.set(x, y, ditherRamp(gold, 0.2 + 0.8 * chromeShade(s), x, y));
      else if (words.at(x - 2, y - 2).inside)
        img.set(x, y, 1);
    }
  }
  return img;
}
