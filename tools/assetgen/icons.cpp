// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/assetgen/icons.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/files/os_calls.h"
#include "platform/files/png_files.h"
#include "platform/files/safe_file.h"
#include "tools/assetgen/canvas.h"
#include "tools/assetgen/lettering.h"
#include "tools/assetgen/pictures.h"

namespace {

// The title picture's ramps and rim colours (paintTitle): the icon is painted
// in its palette.
constexpr Ramp SKY{16, 64};
constexpr Ramp SUN{80, 32};
constexpr Ramp GROUND{112, 32};
constexpr Ramp GRID{144, 16};
constexpr Ramp WHITE{160, 48};
constexpr Ramp BLACK{208, 48};
constexpr uint8_t OUTLINE = 1;
constexpr uint8_t SHADOW = 2;

// Every icon pixel is the mean of SAMPLES x SAMPLES painted ones, which also
// evens out the 4x4 ordered dither.
constexpr int SAMPLES = 4;

// The icon is laid out on a square of 200 of the title's pixels, the title's
// own height: horizon, sun and grid where the title has them.
constexpr double SQUARE = 200;
constexpr double HORIZON = 132;
constexpr double SUN_X = 100, SUN_Y = HORIZON - 2, SUN_R = 50;

// The letter, larger than in the title by LETTER_SCALE, and wider and bolder
// to read at 16 pixels; outline and shadow grow with it, the stripes only a
// little, so that the one letter shows several.
constexpr double LETTER_H = 136, LETTER_WF = 0.75, LETTER_TH = 24;
constexpr double LETTER_SCALE = LETTER_H / 74;
constexpr double STRIPE_SCALE = 1.2;

uint8_t backgroundAt(double x, double y, int px, int py) {
  if (y < HORIZON) {
    const double d = std::hypot(x - SUN_X, y - SUN_Y);
    const double gapPhase = (y - (SUN_Y - SUN_R)) / SUN_R;
    const bool gap = gapPhase > 0.45 && std::fmod(y, 9.0) < gapPhase * 5.0 - 1.8;
    if (d < SUN_R && !gap)
      return ditherRamp(SUN, 1.0 - (y - (SUN_Y - SUN_R)) / (1.6 * SUN_R), px, py);
    const double halo = std::max(0.0, 1 - d / 130.0) * 0.25;
    return ditherRamp(SKY, y / HORIZON + halo, px, py);
  }
  const double depth = 1.0 / (y - HORIZON + 1.0);
  const double wz = 60.0 * depth;
  const double wx = (x - SUN_X) * depth * 3.0;
  const double fz = std::fabs(wz * 4 - std::round(wz * 4)) / (depth * 6 + 0.02);
  const double fx = std::fabs(wx - std::round(wx)) / (depth * 3.0 + 0.002);
  const double line = std::max(1 - fz, 1 - fx) * smoothstep(0, 14, y - HORIZON);
  const double fade = std::min(1.0, (y - HORIZON) / 60.0);
  if (line > 0.35)
    return ditherRamp(GRID, line * (0.4 + 0.6 * fade), px, py);
  return ditherRamp(GROUND, 0.9 - fade * 0.8, px, py);
}

// The painted picture: size * SAMPLES square, in the title's palette; the
// layout square's middle inner / size of it, the rest painted on around it.
std::vector<uint8_t> paintSamples(int size, int inner) {
  const int edge = size * SAMPLES;
  const double unit = SQUARE / (inner * SAMPLES);
  // Whole samples, a multiple of the dither's 4, so that the middle is the
  // icon at that size pixel for pixel.
  const double margin = (size - inner) / 2 * SAMPLES * unit;
  const Lettering letter("Z", (SQUARE - 4 * LETTER_H / 6 * LETTER_WF) / 2, (SQUARE - LETTER_H) / 2,
                         LETTER_H, LETTER_WF, LETTER_TH);
  const double outline = 2.0 * LETTER_SCALE;
  const double shadow = 5.0 * LETTER_SCALE;
  std::vector<uint8_t> pixels(static_cast<size_t>(edge * edge));
  for (int py = 0; py < edge; ++py) {
    for (int px = 0; px < edge; ++px) {
      const double x = (px + 0.5) * unit - margin;
      const double y = (py + 0.5) * unit - margin;
      uint8_t index = 0;
      const LetterShape s = letter.at(x, y);
      if (s.inside) {
        // The title's zebra stripes.
        const double sx = x / STRIPE_SCALE, sy = y / STRIPE_SCALE;
        const double stripe =
            std::sin((sx * 0.9 + sy * 0.45) / 4.2 + 1.6 * std::sin(sy / 11.0 + sx / 37.0));
        index = ditherRamp(stripe > 0 ? WHITE : BLACK, chromeShade(s), px, py);
      } else {
        bool rim = false;
        for (int k = 0; k < 8 && !rim; ++k) {
          const double a = k * 3.14159265358979323846 / 4;
          rim = letter.at(x + outline * std::cos(a), y + outline * std::sin(a)).inside;
        }
        if (rim)
          index = OUTLINE;
        else if (letter.at(x - shadow, y - shadow).inside)
          index = SHADOW;
        else
          index = backgroundAt(x, y, px, py);
      }
      pixels[static_cast<size_t>(py * edge + px)] = index;
    }
  }
  return pixels;
}

// size x size RGB pixels, the layout square in the middle inner of them.
std::vector<uint8_t> paintPixels(int size, int inner) {
  const std::array<Rgb, 256> palette = paintTitle().palette;
  const std::vector<uint8_t> samples = paintSamples(size, inner);
  const int edge = size * SAMPLES;
  std::vector<uint8_t> rgb(static_cast<size_t>(size * size * 3));
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      int sum[3] = {0, 0, 0};
      for (int sy = 0; sy < SAMPLES; ++sy) {
        for (int sx = 0; sx < SAMPLES; ++sx) {
          const Rgb c =
              palette[samples[static_cast<size_t>((y * SAMPLES + sy) * edge + x * SAMPLES + sx)]];
          // Six-bit DAC components spread over eight bits, as the VGA shows them.
          sum[0] += (c.r << 2) | (c.r >> 4);
          sum[1] += (c.g << 2) | (c.g >> 4);
          sum[2] += (c.b << 2) | (c.b >> 4);
        }
      }
      for (int k = 0; k < 3; ++k) {
        const int n = SAMPLES * SAMPLES;
        rgb[static_cast<size_t>((y * size + x) * 3 + k)] =
            static_cast<uint8_t>((sum[k] + n / 2) / n);
      }
    }
  }
  return rgb;
}

} // namespace

std::vector<uint8_t> paintIcon(int size) {
  return paintPixels(size, size);
}

std::vector<uint8_t> paintMaskableIcon(int size) {
  return paintPixels(size, size * 4 / 5);
}

bool writeIcons(const std::string& folder, std::string& error) {
  // Written aside and synced, then renamed together: a failure leaves the
  // old set whole, never some sizes new and the rest old.
  std::vector<std::unique_ptr<SafeFile>> outputs;
  std::vector<SafeFile*> together;
  for (const int size : ICON_SIZES) {
    const std::string dir =
        folder + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
    std::error_code ec;
    std::filesystem::create_directories(pathOf(dir), ec);
    if (ec) {
      error = dir + ": " + ec.message();
      return false;
    }
    const std::vector<uint8_t> rgb = paintIcon(size);
    outputs.push_back(std::make_unique<SafeFile>());
    together.push_back(outputs.back().get());
    if (!outputs.back()->open(dir + "/zebranium.png", error) ||
        !writePngInto(*outputs.back(), size, size, rgb.data(), error) ||
        !outputs.back()->settle(error))
      return false;
  }
  return commitTogether(together, error);
}

bool writeMaskableIcon(const std::string& file, std::string& error) {
  const std::vector<uint8_t> rgb = paintMaskableIcon(MASKABLE_ICON_SIZE);
  return writePng(file, MASKABLE_ICON_SIZE, MASKABLE_ICON_SIZE, rgb.data(), error);
}
