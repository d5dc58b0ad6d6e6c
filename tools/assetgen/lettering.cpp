// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/assetgen/lettering.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

using Stroke = std::vector<std::pair<double, double>>;

// Letters on a 4 x 6 grid, y down; lowercase between rows 2 and 6.
const std::map<char, std::vector<Stroke>>& alphabet() {
  // Built once, on the first call, and shared by every Lettering. A point's coordinates may leave
  // the grid, as the tail of 'p' does at row 8. Each stroke needs two points to draw anything, so
  // the dot of 'i' is a very short line.
  static const std::map<char, std::vector<Stroke>> glyphs = {
      {'A', {{{0, 6}, {0, 2}, {2, 0}, {4, 2}, {4, 6}}, {{0, 3.5}, {4, 3.5}}}},
      {'B',
       {{{0, 0}, {0, 6}, {3, 6}, {4, 5}, {4, 4}, {3, 3}, {0, 3}},
        {{0, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}}}},
      {'C', {{{4, 1}, {3, 0}, {1, 0}, {0, 1}, {0, 5}, {1, 6}, {3, 6}, {4, 5}}}},
      {'D', {{{0, 0}, {0, 6}, {3, 6}, {4, 5}, {4, 1}, {3, 0}, {0, 0}}}},
      {'E', {{{4, 0}, {0, 0}, {0, 6}, {4, 6}}, {{0, 3}, {3, 3}}}},
      {'F', {{{4, 0}, {0, 0}, {0, 6}}, {{0, 3}, {3, 3}}}},
      {'H', {{{0, 0}, {0, 6}}, {{4, 0}, {4, 6}}, {{0, 3}, {4, 3}}}},
      {'I', {{{2, 0}, {2, 6}}, {{1, 0}, {3, 0}}, {{1, 6}, {3, 6}}}},
      {'L', {{{0, 0}, {0, 6}, {4, 6}}}},
      {'M', {{{0, 6}, {0, 0}, {2, 3}, {4, 0}, {4, 6}}}},
      {'N', {{{0, 6}, {0, 0}, {4, 6}, {4, 0}}}},
      {'O', {{{1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 1}, {1, 0}}}},
      {'R', {{{0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {0, 3}}, {{2, 3}, {4, 6}}}},
      {'T', {{{0, 0}, {4, 0}}, {{2, 0}, {2, 6}}}},
      {'U', {{{0, 0}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 0}}}},
      {'Z', {{{0, 0}, {4, 0}, {0, 6}, {4, 6}}}},
      {'a', {{{4, 2}, {4, 6}}, {{4, 3}, {3, 2}, {1, 2}, {0, 3}, {0, 5}, {1, 6}, {3, 6}, {4, 5}}}},
      {'e', {{{0, 4}, {4, 4}, {4, 3}, {3, 2}, {1, 2}, {0, 3}, {0, 5}, {1, 6}, {4, 6}}}},
      {'i', {{{2, 2}, {2, 6}}, {{2, 0.3}, {2, 0.4}}}},
      {'n', {{{0, 2}, {0, 6}}, {{0, 3}, {1, 2}, {3, 2}, {4, 3}, {4, 6}}}},
      {'p', {{{0, 2}, {0, 8}}, {{0, 3}, {1, 2}, {3, 2}, {4, 3}, {4, 5}, {3, 6}, {1, 6}, {0, 5}}}},
      {'r', {{{0, 2}, {0, 6}}, {{0, 4}, {2, 2}, {4, 2}}}},
      {'s', {{{4, 2}, {1, 2}, {0, 3}, {1, 4}, {3, 4}, {4, 5}, {3, 6}, {0, 6}}}},
      {'t', {{{2, 0}, {2, 5}, {3, 6}, {4, 6}}, {{0, 2}, {4, 2}}}},
  };
  return glyphs;
}

} // namespace

namespace {

// Tubes overhang their centre lines by half the thickness on both sides, so adding one thickness
// plus 2 leaves 2 pixels clear between full-width neighbours.
double advanceOf(double height, double widthFactor, double thickness) {
  return 4 * height / 6.0 * widthFactor + thickness + 2;
}

} // namespace

// The last letter counts its bare width, not an advance: three letters 68 wide and 24 thick span 2
// * 94 + 68 = 256, giving left 32. Text must not be empty, since size() - 1 is unsigned and would
// wrap.
double centredLeft(const std::string& text, double height, double widthFactor, double thickness) {
  const double letter = 4 * height / 6.0 * widthFactor;
  const double width =
      advanceOf(height, widthFactor, thickness) * static_cast<double>(text.size() - 1) + letter;
  return (320.0 - width) / 2.0;
}

Lettering::Lettering(const std::string& text, double left, double top, double height,
                     double widthFactor, double thickness)
    : radius_(thickness / 2.0) {
  const double cellY = height / 6.0;
  const double cellX = cellY * widthFactor;
  const double advance = advanceOf(height, widthFactor, thickness);
  double x = left;
  for (char ch : text) {
    const auto found = alphabet().find(ch);
    // A character without a glyph, such as a space, draws nothing but still advances.
    if (found != alphabet().end()) {
      for (const Stroke& stroke : found->second) {
        for (size_t i = 0; i + 1 < stroke.size(); ++i) {
          segments_.push_back({x + stroke[i].first * cellX, top + stroke[i].second * cellY,
                               x + stroke[i + 1].first * cellX,
                               top + stroke[i + 1].second * cellY});
        }
      }
    }
    x += advance;
  }
  // The loop ends one advance past the last letter, so that is swapped for the bare letter width;
  // tube overhang is not counted.
  width_ = x - left - advance + 4 * cellX;
}

LetterShape Lettering::at(double x, double y) const {
  // With no segments this stays huge, so every point falls outside.
  double best = 1e18;
  double bx = 0;
  double by = 0;
  for (const Segment& s : segments_) {
    const double dx = s.x1 - s.x0;
    const double dy = s.y1 - s.y0;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((x - s.x0) * dx + (y - s.y0) * dy) / length2 : 0;
    // Clamping to the segment's ends is what rounds the caps and joints.
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    const double px = x - (s.x0 + t * dx);
    const double py = y - (s.y0 + t * dy);
    const double d2 = px * px + py * py;
    if (d2 < best) {
      best = d2;
      bx = px;
      by = py;
    }
  }
  LetterShape shape;
  const double d = std::sqrt(best);
  // Also returns for a zero radius, before the division below.
  if (d >= radius_)
    return shape;
  shape.inside = true;
  // The cross-section is a half circle: r = 0.6 gives depth 0.4, a sideways normal of length 0.6
  // and normalZ 0.8, so the normal keeps unit length.
  const double r = d / radius_;
  shape.depth = 1 - r;
  // On the centre line no direction exists, and the normal points straight at the viewer.
  if (d > 1e-9) {
    shape.normalX = bx / d * r;
    shape.normalY = by / d * r;
  }
  shape.normalZ = std::sqrt(std::max(0.0, 1 - r * r));
  return shape;
}

// With y down, an upward normal has negative normalY and raises the shade: normalY -0.6 with
// normalZ 0.8 gives 0.788 before any highlight. The 0.2 floor keeps the quotient steady where the
// normal points almost fully sideways.
double chromeShade(const LetterShape& shape) {
  // The reflected horizon runs across the tube: upward normals see sky.
  double t = 0.5 - 0.48 * shape.normalY / std::max(0.2, std::hypot(shape.normalY, shape.normalZ));
  const double lx = -0.45, ly = -0.6, lz = 0.66;
  const double lit = shape.normalX * lx + shape.normalY * ly + shape.normalZ * lz;
  // Negative values are cut first because an even power would light the far side too. The high
  // exponent keeps the spot small: 0.9 already drops to about 0.08.
  const double highlight = std::pow(std::max(0.0, lit), 24.0);
  t = t + highlight * 0.6;
  return std::clamp(t, 0.0, 1.0);
}
