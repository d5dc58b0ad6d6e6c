// SPDX-License-Identifier: GPL-2.0-or-later
#include "reference/plain_looks.h"

#include <algorithm>
#include <cmath>

namespace {

struct Rgb {
  double r = 0, g = 0, b = 0;
};

Rgb colourAt(const ScreenPicture& p, int x, int y) {
  const uint8_t* c = p.palette + p.rows[static_cast<size_t>(y) * p.width + x] * 3;
  return {double(c[0]), double(c[1]), double(c[2])};
}

Rgb mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

uint32_t pack(Rgb c) {
  auto byte = [](double v) { return static_cast<uint32_t>(std::clamp(std::floor(v), 0.0, 255.0)); };
  return (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b);
}

// The smallest whole enlargement of source reaching out, then a linear
// sample of the enlarged edge at the centre of the output pixel: the
// source pixel and the weight of the next one along.
void linearSample(int source, int out, int at, int& a, int& b, double& weight) {
  const int factor = out <= source ? 1 : (out + source - 1) / source;
  const double enlarged = double(factor) * source;
  const double texel = std::max(0.0, (at + 0.5) * enlarged / out - 0.5);
  const double first = std::floor(texel);
  a = static_cast<int>(first) / factor;
  b = static_cast<int>(std::min(first + 1, enlarged - 1)) / factor;
  weight = a == b ? 0.0 : texel - first;
}

Rgb smoothRow(const ScreenPicture& p, int width, int x, int row) {
  int a = 0, b = 0;
  double t = 0;
  linearSample(p.width, width, x, a, b, t);
  return mix(colourAt(p, a, row), colourAt(p, b, row), t);
}

double beam(double d) {
  const double u = d / 0.75;
  return std::abs(u) >= 1 ? 0 : (1 - u * u) * (1 - u * u);
}

double strength(double ratio) {
  return std::clamp((ratio - 1.5) / 1.5, 0.0, 1.0);
}

} // namespace

std::vector<uint32_t> plainLook(const ScreenPicture& p, PictureLook look, int width, int height) {
  std::vector<uint32_t> out(static_cast<size_t>(width) * height, 0);
  auto set = [&](int x, int y, Rgb c) { out[static_cast<size_t>(y) * width + x] = pack(c); };
  if (look == PictureLook::Sharp) {
    // Whole rows, as many copies of each as fit; 4:3; nearest columns.
    const int copies = height / p.height;
    const int h = copies ? copies * p.height : height;
    const int w = copies ? std::min(width, static_cast<int>(std::lround(h * 4.0 / 3.0))) : width;
    const int left = (width - w) / 2;
    const int top = (height - h) / 2;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        set(left + x, top + y,
            colourAt(p, static_cast<int>((x + 0.5) * p.width / w),
                     static_cast<int>((y + 0.5) * p.height / h)));
    return out;
  }
  if (look == PictureLook::Smooth) {
    for (int y = 0; y < height; ++y) {
      int a = 0, b = 0;
      double t = 0;
      linearSample(p.height, height, y, a, b, t);
      for (int x = 0; x < width; ++x)
        set(x, y, mix(smoothRow(p, width, x, a), smoothRow(p, width, x, b), t));
    }
    return out;
  }
  // Crt: the smooth columns through a grille of red, green and blue
  // stripes, brightened to give back part of what the grille and the dark
  // gaps between scanlines take; each output row lit by the two scanlines
  // nearest its centre.
  const double across = strength(double(height) / p.height);
  const double depth = 0.35 * strength(double(width) / p.width);
  const double gain = 1 + (1 / ((1 - across * 0.2) * (1 - 2 * depth / 3)) - 1) * 0.6;
  for (int y = 0; y < height; ++y) {
    const double s = (y + 0.5) * p.height / height - 0.5;
    const int a = static_cast<int>(std::floor(s));
    const double f = s - a;
    // Beyond the first and last scanlines only the edge row, repeated.
    const double weightA = (1 - across) * (1 - f) + (a < 0 ? 0 : across * beam(f));
    const double weightB = (1 - across) * f + (a + 1 >= p.height ? 0 : across * beam(1 - f));
    for (int x = 0; x < width; ++x) {
      const double pass[3] = {x % 3 == 0 ? gain : (1 - depth) * gain,
                              x % 3 == 1 ? gain : (1 - depth) * gain,
                              x % 3 == 2 ? gain : (1 - depth) * gain};
      auto lit = [&](int row) {
        const Rgb c = smoothRow(p, width, x, std::clamp(row, 0, p.height - 1));
        return Rgb{std::min(255.0, c.r * pass[0]), std::min(255.0, c.g * pass[1]),
                   std::min(255.0, c.b * pass[2])};
      };
      const Rgb one = lit(a);
      const Rgb two = lit(a + 1);
      set(x, y,
          {one.r * weightA + two.r * weightB, one.g * weightA + two.g * weightB,
           one.b * weightA + two.b * weightB});
    }
  }
  return out;
}
