// SPDX-License-Identifier: GPL-2.0-or-later
// Pictures 1 and 2: the group's logo with "presents", then the title.
#include <algorithm>
#include <cmath>

#include "tools/assetgen/canvas.h"
#include "tools/assetgen/lettering.h"
#include "tools/assetgen/pictures.h"

namespace {

// Paints two lettered pictures, one with a planet under a starry sky, the other with a striped sun
// over a perspective grid. Each fills the whole background first and then lays its lettering over
// it through one shared routine. That routine finds the shape of the letters, while a callback
// from the caller picks the colour of each face pixel, which is how chrome and zebra stripes share
// the same code. Later steps overwrite earlier ones, so stars must follow the planet and come
// before the letters.
constexpr double PI = 3.14159265358979323846;

// Stars of three brightnesses, a few with a cross of light.
void scatterStars(IndexedImage& img, const Ramp& stars, int bottom, uint64_t seed,
                  const std::vector<bool>* keepOut = nullptr) {
  Random rnd(seed);
  for (int i = 0; i < 220; ++i) {
    const int x = rnd.below(320);
    const int y = rnd.below(bottom);
    // A masked position uses up its attempt and skips the later draws, so changing the mask also
    // moves the stars that follow. The mask has to cover 320 columns for every row above bottom.
    if (keepOut && (*keepOut)[static_cast<size_t>(y * 320 + x)])
      continue;
    const int level = rnd.below(stars.count);
    img.set(x, y, static_cast<uint8_t>(stars.first + level));
    // The extra draw happens only for stars of the top level, and just one result in three gives a
    // cross.
    if (level == stars.count - 1 && rnd.below(3) == 0) {
      for (int d = 1; d <= 2; ++d) {
        // With 8 levels the arms use level 5 and then 3, fading outward. A ramp of fewer than 5
        // entries would make this fall below its first entry.
        const auto dim = static_cast<uint8_t>(stars.first + stars.count - 1 - 2 * d);
        img.set(x - d, y, dim);
        img.set(x + d, y, dim);
        img.set(x, y - d, dim);
        img.set(x, y + d, dim);
      }
    }
  }
}

// Draws lettering with an outline and a drop shadow; shade picks the ramp
// position and ramp choice for every covered pixel.
template <typename Shade>
void drawLettering(IndexedImage& img, const Lettering& text, double outline, uint8_t outlineIndex,
                   int shadowDx, int shadowDy, uint8_t shadowIndex, Shade shade,
                   std::vector<bool>* covered = nullptr) {
  // Shadow and outline from a fattened copy of the same strokes.
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      // Looking back by the offset moves the shadow right and down. The whole shadow is laid
      // before any face is drawn; in a single pass, the shadow of one letter could cover the face
      // of its neighbour.
      const LetterShape s = text.at(x - shadowDx, y - shadowDy);
      if (s.inside)
        img.set(x, y, shadowIndex);
    }
  }
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const LetterShape s = text.at(x, y);
      if (s.inside) {
        img.set(x, y, shade(s, x, y));
        if (covered)
          (*covered)[static_cast<size_t>(y * 320 + x)] = true;
        continue;
      }
      // A dark rim just outside the tube.
      bool near = false;
      // Samples eight points on a circle around the pixel, 45 degrees apart, and stops at the
      // first one inside a letter. With an outline of 2.2 the diagonal samples lie about 1.56
      // pixels away on each axis.
      for (int k = 0; k < 8 && !near; ++k) {
        const double a = k * PI / 4;
        near = text.at(x + outline * std::cos(a), y + outline * std::sin(a)).inside;
      }
      if (near) {
        img.set(x, y, outlineIndex);
        if (covered)
          (*covered)[static_cast<size_t>(y * 320 + x)] = true;
      }
    }
  }
}

} // namespace

IndexedImage paintOpeningLogo() {
  IndexedImage img;
  img.palette[1] = {1, 0, 4}; // outline
  img.palette[2] = {3, 1, 9}; // shadow
  const Ramp sky = paintRamp(
      img, 16, 64, {{0, {0, 0, 4}}, {0.55, {6, 2, 18}}, {0.85, {22, 6, 30}}, {1, {48, 16, 34}}});
  // The stops at 0.47 and 0.5 jump from nearly white to dark within about two entries. That hard
  // edge is what makes the letters look like chrome; spreading the stops would turn it into a soft
  // gradient.
  const Ramp ice = paintRamp(img, 80, 64,
                             {{0, {2, 4, 14}},
                              {0.3, {8, 24, 44}},
                              {0.47, {44, 58, 63}},
                              {0.5, {6, 14, 34}},
                              {0.78, {26, 46, 63}},
                              {1, {63, 63, 63}}});
  const Ramp gold = paintRamp(
      img, 144, 32, {{0, {18, 6, 0}}, {0.45, {50, 28, 2}}, {0.8, {63, 54, 24}}, {1, {63, 63, 52}}});
  const Ramp stars = paintRamp(img, 180, 8, {{0, {14, 14, 24}}, {1, {63, 63, 63}}});
  const Ramp planet = paintRamp(
      img, 192, 48, {{0, {2, 1, 8}}, {0.5, {10, 8, 30}}, {0.85, {24, 30, 52}}, {1, {50, 56, 63}}});

  // Sky deepening upward, a planet rising at the bottom with a lit rim.
  const double pcx = 210, pcy = 560, pr = 410;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const double d = std::hypot(x - pcx, y - pcy);
      if (d < pr) {
        const double nx = (x - pcx) / pr;
        const double ny = (y - pcy) / pr;
        const double nz = std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny));
        const double light = std::max(0.0, -0.7 * nx - 0.5 * ny + 0.5 * nz);
        const double bands = 0.06 * std::sin(ny * 90 + 6 * fractalNoise(x / 40.0, y / 9.0, 3, 7));
        // The high power keeps the bright rim thin: it is 1 at the edge and only 0.15 at nine
        // tenths of the radius, 41 pixels further in.
        const double rim = std::pow(d / pr, 18.0);
        img.set(x, y, ditherRamp(planet, 0.15 + 0.6 * light + bands + 0.5 * rim, x, y));
      } else {
        // Adds 0.45 right at the planet's edge and loses about two thirds of that every 26 pixels
        // outward.
        const double glow = std::exp(-(d - pr) / 26.0) * 0.45;
        img.set(x, y, ditherRamp(sky, y / 230.0 + glow, x, y));
      }
    }
  }
  std::vector<bool> keepOut(64000, false);
  // The margin of 6 pixels matters because the arms of a star, up to 2 pixels long, are not tested
  // against the mask themselves.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      keepOut[static_cast<size_t>(y * 320 + x)] = std::hypot(x - pcx, y - pcy) < pr + 6;
  scatterStars(img, stars, 200, 11, &keepOut);

  const std::string group = "ICEFLOE";
  const double h = 46, wf = 1.0, th = 11;
  // The size, width factor and thickness given to centredLeft must match those of the lettering,
  // or the word is centred for another size.
  const Lettering logo(group, centredLeft(group, h, wf, th), 36, h, wf, th);
  drawLettering(img, logo, 2.2, 1, 4, 5, 2, [&](const LetterShape& s, int x, int y) {
    return ditherRamp(ice, chromeShade(s), x, y);
  });
  const std::string presents = "presents";
  const double ph = 27, pw = 0.8, pt = 5;
  const Lettering line(presents, centredLeft(presents, ph, pw, pt), 100, ph, pw, pt);
  // Mapping the shade to start at 0.25 keeps the small text out of the darkest quarter of the gold
  // ramp.
  drawLettering(img, line, 1.5, 1, 2, 3, 2, [&](const LetterShape& s, int x, int y) {
    return ditherRamp(gold, 0.25 + 0.75 * chromeShade(s), x, y);
  });
  return img;
}

IndexedImage paintTitle() {
  IndexedImage img;
  img.palette[1] = {0, 0, 0};
  img.palette[2] = {8, 0, 14};
  const Ramp sky = paintRamp(img, 16, 64,
                             {{0, {4, 0, 14}},
                              {0.4, {22, 2, 30}},
                              {0.7, {50, 12, 30}},
                              {0.9, {63, 36, 18}},
                              {1, {63, 56, 26}}});
  const Ramp sun =
      paintRamp(img, 80, 32, {{0, {63, 16, 20}}, {0.6, {63, 44, 10}}, {1, {63, 63, 36}}});
  const Ramp ground =
      paintRamp(img, 112, 32, {{0, {2, 0, 8}}, {0.6, {14, 2, 24}}, {1, {30, 6, 36}}});
  const Ramp grid = paintRamp(img, 144, 16, {{0, {20, 4, 30}}, {1, {63, 20, 56}}});
  const Ramp white = paintRamp(img, 160, 48,
                               {{0, {16, 14, 20}},
                                {0.3, {40, 38, 44}},
                                {0.47, {63, 60, 56}},
                                {0.5, {30, 32, 44}},
                                {0.8, {52, 54, 62}},
                                {1, {63, 63, 63}}});
  // The stops sit at the same positions as in the white ramp, so the highlights line up where a
  // black stripe meets a white one.
  const Ramp black = paintRamp(img, 208, 48,
                               {{0, {1, 1, 3}},
                                {0.3, {6, 4, 10}},
                                {0.47, {24, 16, 24}},
                                {0.5, {3, 3, 8}},
                                {0.8, {12, 12, 22}},
                                {1, {40, 40, 50}}});

  constexpr int horizon = 132;
  const double scx = 160, scy = horizon - 2, sr = 50;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (y < horizon) {
        const double d = std::hypot(x - scx, y - scy);
        // The sun is cut by widening gaps toward the horizon.
        const double gapPhase = (y - (scy - sr)) / sr;
        // Gaps begin below row 102 and repeat every 9 rows. The limit grows from 0.45, which cuts
        // one row, to 3.2 at the horizon, which cuts four.
        const bool gap = gapPhase > 0.45 && std::fmod(y * 1.0, 9.0) < gapPhase * 5.0 - 1.8;
        if (d < sr && !gap) {
          img.set(x, y, ditherRamp(sun, 1.0 - (y - (scy - sr)) / (1.6 * sr), x, y));
        } else {
          const double halo = std::max(0.0, 1 - d / 130.0) * 0.25;
          img.set(x, y, ditherRamp(sky, static_cast<double>(y) / horizon + halo, x, y));
        }
      } else {
        // A perspective grid running to the horizon.
        const double depth = 1.0 / (y - horizon + 1.0);
        // A far point lies near the horizon, so even steps in distance crowd together there. Lines
        // fall where wz * 4 is whole: at rows 191, 179 and 171 for 4, 5 and 6.
        const double wz = 60.0 * depth;
        // Whole values of wx form lines that meet at column 160 and stand about 23 pixels apart on
        // the bottom row.
        const double wx = (x - 160) * depth * 3.0;
        const double fz = std::fabs(wz * 4 - std::round(wz * 4)) / (depth * 6 + 0.02);
        // One pixel sideways changes wx by depth * 3, so dividing by it keeps the lines about
        // equally thin at any distance.
        const double fx = std::fabs(wx - std::round(wx)) / (depth * 3.0 + 0.002);
        // The stronger of the two lines counts, and the first 14 rows fade in because the lines
        // there are too dense to tell apart.
        const double line = std::max(1 - fz, 1 - fx) * smoothstep(0, 14, y - horizon);
        const double fade = std::min(1.0, (y - horizon) / 60.0);
        if (line > 0.35)
          img.set(x, y, ditherRamp(grid, line * (0.4 + 0.6 * fade), x, y));
        else
          img.set(x, y, ditherRamp(ground, 0.9 - fade * 0.8, x, y));
      }
    }
  }

  const std::string name = "ZeBRaNiUM";
  const double h = 74, wf = 0.42, th = 10;
  const Lettering title(name, centredLeft(name, h, wf, th), 12, h, wf, th);
  drawLettering(img, title, 2.0, 1, 5, 5, 2, [&](const LetterShape& s, int x, int y) {
    // Zebra stripes, wavy and slanted, across every letter.
    const double stripe =
        std::sin((x * 0.9 + y * 0.45) / 4.2 + 1.6 * std::sin(y / 11.0 + x / 37.0));
    // One shade serves both stripe colours, so the sheen runs on unbroken across the stripes.
    const double t = chromeShade(s);
    return stripe > 0 ? ditherRamp(white, t, x, y) : ditherRamp(black, t, x, y);
  });
  return img;
}
