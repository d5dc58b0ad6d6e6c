// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/scene/scene_placement.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

namespace {

// The show loads a scene at 20 times its file units, in floats: a file
// coordinate past this would load as infinity.
constexpr double COORDINATE_LIMIT = FLT_MAX / 20.0;

size_t upIndex(UpAxis up) {
  return up == UpAxis::Y ? 1 : 2;
}

Point3 modelAxes(const Point3& s, UpAxis up) {
  return up == UpAxis::Y ? Point3{s[0], -s[1], -s[2]} : Point3{s[0], s[2], -s[1]};
}

// The y (growing downward) where the vertical line through the eye meets the
// triangle, if it does.
bool heightUnderEye(const Point3& a, const Point3& b, const Point3& c, double& y) {
  // Barycentric weights of the point x = 0, z = 0 in the triangle's plan.
  const double d = (b[0] - a[0]) * (c[2] - a[2]) - (c[0] - a[0]) * (b[2] - a[2]);
  if (std::fabs(d) < 1e-12)
    return false; // seen edge-on from above: a wall
  const double u = ((0 - a[0]) * (c[2] - a[2]) - (c[0] - a[0]) * (0 - a[2])) / d;
  const double v = ((b[0] - a[0]) * (0 - a[2]) - (0 - a[0]) * (b[2] - a[2])) / d;
  if (u < 0 || v < 0 || u + v > 1)
    return false;
  y = a[1] + u * (b[1] - a[1]) + v * (c[1] - a[1]);
  return true;
}

std::string numberText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

} // namespace

Point3 showAxes(const Point3& p, UpAxis up) {
  return up == UpAxis::Y ? Point3{p[0], -p[1], -p[2]} : Point3{p[0], -p[2], p[1]};
}

bool placeModel(const std::vector<Point3>& positions, const std::vector<Triangle>& triangles,
                const SceneOptions& options, Placement& placement, std::string& error) {
  placement = {};
  const StartPlace& start = options.start;
  std::vector<Point3> shown(positions.size());
  for (size_t i = 0; i < positions.size(); ++i) {
    Point3 p = positions[i];
    for (size_t k = 0; k < 3; ++k)
      if (start.offset[k] != 0)
        p[k] += start.offset[k];
    shown[i] = showAxes(p, options.up);
  }

  double lift = 0; // added to every y: the floor ends up eyeHeight below the eye
  if (start.eyeHeightGiven) {
    // The nearest face straight under the eye (one through the eye counts as
    // under it: the eye on the floor); with none under it, the topmost face
    // over it, for an eye that starts below the ground; with neither, the
    // model's lowest point.
    double size = 0;
    for (const Point3& p : shown)
      size = std::max({size, std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[2])});
    const double touching = 1e-9 * (1 + size);
    double under = std::numeric_limits<double>::infinity();
    double over = std::numeric_limits<double>::infinity();
    for (const Triangle& t : triangles) {
      double y = 0;
      if (!heightUnderEye(shown[t[0]], shown[t[1]], shown[t[2]], y))
        continue;
      // y grows downward: under the eye is y >= 0.
      if (y >= -touching)
        under = std::min(under, y);
      else
        over = std::min(over, y);
    }
    double floorY = std::isfinite(under) ? under : over;
    placement.floorFound = std::isfinite(floorY);
    if (!placement.floorFound) {
      floorY = -std::numeric_limits<double>::infinity();
      for (const Triangle& t : triangles)
        for (const uint32_t corner : t)
          floorY = std::max(floorY, shown[corner][1]);
    }
    lift = start.eyeHeight - floorY;
    placement.floorLevel = -floorY - start.offset[upIndex(options.up)];
  }
  Point3 eye = modelAxes({0, -lift, 0}, options.up);
  for (size_t k = 0; k < 3; ++k)
    eye[k] -= start.offset[k];
  placement.eye = eye;

  const double turns = std::fmod(start.heading, 360.0);
  const double h = start.heading * std::numbers::pi / 180.0;
  const double cosH = std::cos(h), sinH = std::sin(h);
  placement.vertices.resize(shown.size());
  for (size_t i = 0; i < shown.size(); ++i) {
    Point3 p = shown[i];
    if (lift != 0)
      p[1] += lift;
    // The viewer turns right by the heading: the model turns left about the eye.
    if (turns != 0)
      p = {p[0] * cosH - p[2] * sinH, p[1], p[0] * sinH + p[2] * cosH};
    for (size_t k = 0; k < 3; ++k) {
      const double c = p[k] * options.scale;
      if (!(std::fabs(c) <= COORDINATE_LIMIT)) {
        error = "--offset and --eye-height put a coordinate at " + numberText(c) +
                " file units, past what the show's coordinates hold (" +
                numberText(COORDINATE_LIMIT) + "); give a smaller offset or eye height";
        return false;
      }
    }
    placement.vertices[i] = {static_cast<float>(p[0] * options.scale),
                             static_cast<float>(p[1] * options.scale),
                             static_cast<float>(p[2] * options.scale)};
  }
  return true;
}

std::string upAxisHint(const std::vector<Point3>& positions, const std::vector<Triangle>& triangles,
                       UpAxis up) {
  if (triangles.empty())
    return "";
  std::array<double, 3> low{}, high{};
  low.fill(std::numeric_limits<double>::infinity());
  high.fill(-std::numeric_limits<double>::infinity());
  std::array<double, 3> area{};
  double total = 0;
  for (const Triangle& t : triangles) {
    const Point3& a = positions[t[0]];
    const Point3& b = positions[t[1]];
    const Point3& c = positions[t[2]];
    for (const Point3* p : {&a, &b, &c})
      for (size_t k = 0; k < 3; ++k) {
        low[k] = std::min(low[k], (*p)[k]);
        high[k] = std::max(high[k], (*p)[k]);
      }
    const Point3 ab{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const Point3 ac{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const Point3 n{ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2],
                   ab[0] * ac[1] - ab[1] * ac[0]};
    const double size = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) / 2;
    size_t axis = 0;
    for (size_t k = 1; k < 3; ++k)
      if (std::fabs(n[k]) > std::fabs(n[axis]))
        axis = k;
    area[axis] += size;
    total += size;
  }
  // The axis the model would have up instead of the one given.
  const size_t other = up == UpAxis::Y ? 2 : 1;
  const size_t given = upIndex(up);
  const double extent = high[other] - low[other];
  const double across = std::min(high[0] - low[0], high[given] - low[given]);
  // A terrain: flat along its up axis, most of its area facing along it.
  const bool flattest = extent < 0.5 * across;
  const bool facesThatWay = area[other] > 0.5 * total && area[other] > 2 * area[given];
  // A town or anything standing on a ground: many corners on the lowest
  // level of its up axis, hardly any on the lowest level of the other.
  auto onLowest = [&](size_t k) {
    const double near = 1e-6 * std::max(1.0, high[k] - low[k]);
    size_t n = 0, all = 0;
    for (const Triangle& t : triangles)
      for (const uint32_t corner : t) {
        ++all;
        n += positions[corner][k] - low[k] <= near ? 1 : 0;
      }
    return static_cast<double>(n) / static_cast<double>(all);
  };
  const bool terrain = flattest && facesThatWay;
  const bool standing = !terrain && onLowest(other) >= 0.25 && onLowest(given) < 0.05;
  if (!terrain && !standing)
    return "";
  const std::string why = terrain
                              ? std::string("is flattest along ") + (up == UpAxis::Y ? "z" : "y") +
                                    " with most of its area facing along it, as a terrain"
                              : std::string("stands on a ground across ") +
                                    (up == UpAxis::Y ? "z" : "y") + ", as a town";
  return up == UpAxis::Y ? "the model " + why +
                               " made with z up would: if it lies on its side in the show, "
                               "give --up z"
                         : "the model " + why +
                               " made with y up would: if it lies on its side in the show, "
                               "leave out --up z";
}
