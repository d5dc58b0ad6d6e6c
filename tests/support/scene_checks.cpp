// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/scene_checks.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "player/command_stream.h"
#include "player/scene_motion.h"

// Measures scene geometry: how far faces lie from a point, which face a ray meets first, and
// whether a face looks the way its number says. The vector helpers feed the distance and ray
// tests, and the mesh checks run them on corners that cornerOf has scaled from file units.
// replayFlight works on the show's model instead: each frame it calls transformVertices, then has
// clearance and vertexNearSingularity read the result.
double dot(const Vec& a, const Vec& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec cross(const Vec& a, const Vec& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double length(const Vec& v) {
  return std::sqrt(dot(v, v));
}

// Closest point by regions.
double distanceToTriangle(const Vec& p, const Vec& a, const Vec& b, const Vec& c) {
  const Vec ab = b - a, ac = c - a, ap = p - a;
  const double d1 = dot(ab, ap), d2 = dot(ac, ap);
  if (d1 <= 0 && d2 <= 0)
    return length(ap);
  const Vec bp = p - b;
  const double d3 = dot(ab, bp), d4 = dot(ac, bp);
  if (d3 >= 0 && d4 <= d3)
    return length(bp);
  // The corners are ruled out by now; vc <= 0 puts p beyond edge ab. With a (0,0,0), b (4,0,0), c
  // (0,4,0) and p (1,-3,0), d1 is 4, d3 is -12 and vc is -192, so the nearest point lies 4/16
  // along ab, at (1,0,0), distance 3.
  const double vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0)
    return length(p - (a + ab * (d1 / (d1 - d3))));
  const Vec cp = p - c;
  const double d5 = dot(ab, cp), d6 = dot(ac, cp);
  if (d6 >= 0 && d5 <= d6)
    return length(cp);
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0)
    return length(p - (a + ac * (d2 / (d2 - d6))));
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
    return length(p - (b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)))));
  // Inside the face, vb and vc over the sum weigh the edges. For the same triangle and p (1,1,2)
  // they are 64 and 64 of 256, giving the point (1,1,0) and distance 2.
  const double denom = 1.0 / (va + vb + vc);
  return length(p - (a + ab * (vb * denom) + ac * (vc * denom)));
}

double rayHit(const Vec& origin, const Vec& dir, const Vec& a, const Vec& b, const Vec& c) {
  const Vec e1 = b - a, e2 = c - a;
  const Vec p = cross(dir, e2);
  const double det = dot(e1, p);
  // A ray parallel to the face, or a face without area, counts as a miss; dividing by det would
  // give no usable figure.
  if (std::fabs(det) < 1e-12)
    return -1;
  const Vec s = origin - a;
  const double u = dot(s, p) / det;
  // The small slack lets a ray along an edge shared by two faces hit instead of slipping between
  // them.
  if (u < -1e-9 || u > 1 + 1e-9)
    return -1;
  const Vec q = cross(s, e1);
  const double v = dot(dir, q) / det;
  if (v < -1e-9 || u + v > 1 + 1e-9)
    return -1;
  return dot(e2, q) / det;
}

bool isFiller(const std::array<int16_t, 3>& f) {
  return f[0] == f[1] && f[1] == f[2];
}

Vec cornerOf(const SceneMesh& mesh, int16_t index, double scale) {
  const MeshVertex& v = mesh.vertices[static_cast<size_t>(index)];
  return Vec{v.x, v.y, v.z} * scale;
}

FacingCheck checkFacings(const SceneMesh& mesh, double scale) {
  FacingCheck check;
  for (size_t j = 0; j < mesh.faces.size(); ++j) {
    const auto& f = mesh.faces[j];
    if (isFiller(f)) {
      ++check.fillers;
      continue;
    }
    const Vec a = cornerOf(mesh, f[0], scale), b = cornerOf(mesh, f[1], scale),
              c = cornerOf(mesh, f[2], scale);
    // With a (0,0,0), b (0,1,0) and c (1,0,0) the product is (0,0,-1), so the drawn side looks
    // along +z: axis 2, facing 4, which fits faces 4, 10, 16 and so on.
    const Vec looks = cross(b - a, c - a) * -1.0;
    if (!(length(looks) > 0)) {
      check.withoutArea.push_back(j);
      continue;
    }
    const std::array<double, 3> n{looks.x, looks.y, looks.z};
    size_t axis = 0;
    int nonZero = 0;
    for (size_t k = 0; k < 3; ++k) {
      nonZero += std::fabs(n[k]) > 1e-6 ? 1 : 0;
      if (std::fabs(n[k]) > std::fabs(n[axis]))
        axis = k;
    }
    // A slanted face is listed here and still goes on to the number check, so it can stand in both
    // lists.
    if (nonZero != 1)
      check.unaligned.push_back(j);
    const size_t facing = axis * 2 + (n[axis] > 0 ? 0 : 1);
    if (facing != j % 6)
      check.misplaced.push_back(j);
  }
  return check;
}

RayProbe castRay(const SceneMesh& mesh, const Vec& from, const Vec& dir, double scale) {
  RayProbe probe;
  double best = 1e30;
  for (size_t j = 0; j < mesh.faces.size(); ++j) {
    const auto& f = mesh.faces[j];
    if (isFiller(f))
      continue;
    const double t = rayHit(from, dir, cornerOf(mesh, f[0], scale), cornerOf(mesh, f[1], scale),
                            cornerOf(mesh, f[2], scale));
    // The lower bound drops misses, faces behind the start and a face the ray starts on; on a tie
    // the lower face number stays.
    if (t > 1e-6 && t < best) {
      best = t;
      probe.hit = true;
      probe.face = j;
    }
  }
  if (probe.hit) {
    const auto& f = mesh.faces[probe.face];
    const Vec a = cornerOf(mesh, f[0], scale);
    const Vec n = cross(cornerOf(mesh, f[1], scale) - a, cornerOf(mesh, f[2], scale) - a);
    // n points away from the drawn side, so a ray going along n meets that side head on.
    probe.drawnSide = dot(n, dir) > 0;
  }
  return probe;
}

double clearance(const SceneModel& model) {
  double nearest = 1e30;
  for (int j = 0; j <= model.lastFace; ++j) {
    const SceneFace& f = model.faces[j];
    if (f.corners[0] == f.corners[1] && f.corners[1] == f.corners[2])
      continue;
    auto at = [&](int k) { return Vec{f.corners[k]->x, f.corners[k]->y, f.corners[k]->z}; };
    nearest = std::min(nearest, distanceToTriangle({0, 0, 0}, at(0), at(1), at(2)));
  }
  return nearest;
}

bool vertexNearSingularity(const SceneModel& model) {
  for (int i = 0; i <= model.lastVertex; ++i)
    if (std::fabs(model.vertices[i].viewZ + 200.0f) < 2.0f)
      return true;
  return false;
}

ReplayFigures replayFlight(SceneModel& model, const std::vector<uint8_t>& keys) {
  ReplayFigures figures;
  SceneMotion motion{};
  int nearRun = 0;
  auto frame = [&] {
    transformVertices(model, motion);
    // A command's move counts for one frame; left standing, it would be applied again at the next.
    motion.moveX = motion.moveY = motion.moveZ = 0.0f;
    ++figures.frames;
    figures.closest = std::min(figures.closest, clearance(model));
    nearRun = vertexNearSingularity(model) ? nearRun + 1 : 0;
    figures.longestNearRun = std::max(figures.longestNearRun, nearRun);
  };
  frame();
  for (uint8_t b : keys)
    if (applyCommand(model, motion, b))
      frame();
  return figures;
}
