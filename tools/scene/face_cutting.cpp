// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/scene/face_cutting.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <queue>
#include <unordered_map>
#include <utility>

namespace {

uint64_t sideKey(uint32_t a, uint32_t b) {
  return a < b ? uint64_t{a} << 32 | b : uint64_t{b} << 32 | a;
}

double sideLength(const MeshVertex& a, const MeshVertex& b) {
  const double dx = double{b.x} - a.x, dy = double{b.y} - a.y, dz = double{b.z} - a.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

bool cutLargeFaces(std::vector<MeshVertex>& vertices, std::vector<Triangle>& triangles,
                   double limit, size_t pieceLimit) {
  struct Side {
    double length;
    uint32_t a, b;
    bool operator<(const Side& other) const { return length < other.length; }
  };
  std::priority_queue<Side> longest;
  // The triangles each side belongs to.
  std::unordered_map<uint64_t, std::vector<uint32_t>> owners;
  auto addSide = [&](uint32_t a, uint32_t b, uint32_t triangle) {
    std::vector<uint32_t>& list = owners[sideKey(a, b)];
    if (list.empty()) {
      const double length = sideLength(vertices[a], vertices[b]);
      if (length > limit)
        longest.push({length, a, b});
    }
    list.push_back(triangle);
  };
  auto dropSide = [&](uint32_t a, uint32_t b, uint32_t triangle) {
    std::vector<uint32_t>& list = owners[sideKey(a, b)];
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i] == triangle) {
        list[i] = list.back();
        list.pop_back();
        break;
      }
  };
  bool anyLong = false;
  for (const Triangle& t : triangles)
    for (size_t k = 0; k < 3 && !anyLong; ++k)
      anyLong = sideLength(vertices[t[k]], vertices[t[(k + 1) % 3]]) > limit;
  if (!anyLong)
    return true;

  const std::vector<MeshVertex> vertexBefore = vertices;
  const std::vector<Triangle> before = triangles;
  for (uint32_t i = 0; i < triangles.size(); ++i)
    for (size_t k = 0; k < 3; ++k)
      addSide(triangles[i][k], triangles[i][(k + 1) % 3], i);
  while (!longest.empty()) {
    const Side side = longest.top();
    longest.pop();
    auto found = owners.find(sideKey(side.a, side.b));
    if (found == owners.end() || found->second.empty())
      continue;
    const std::vector<uint32_t> cut = found->second;
    if (triangles.size() + cut.size() > pieceLimit) {
      vertices = vertexBefore;
      triangles = before;
      return false;
    }
    const MeshVertex& a = vertices[side.a];
    const MeshVertex& b = vertices[side.b];
    const auto middle = static_cast<uint32_t>(vertices.size());
    vertices.push_back({static_cast<float>((double{a.x} + b.x) / 2),
                        static_cast<float>((double{a.y} + b.y) / 2),
                        static_cast<float>((double{a.z} + b.z) / 2)});
    for (const uint32_t t : cut) {
      // Turned so that the cut side runs from corner 0 to corner 1.
      Triangle corners = triangles[t];
      while (sideKey(corners[0], corners[1]) != sideKey(side.a, side.b))
        corners = {corners[1], corners[2], corners[0]};
      const uint32_t p = corners[0], q = corners[1], r = corners[2];
      const auto added = static_cast<uint32_t>(triangles.size());
      for (size_t k = 0; k < 3; ++k)
        dropSide(corners[k], corners[(k + 1) % 3], t);
      triangles[t] = {p, middle, r};
      triangles.push_back({middle, q, r});
      addSide(p, middle, t);
      addSide(middle, r, t);
      addSide(r, p, t);
      addSide(middle, q, added);
      addSide(q, r, added);
      addSide(r, middle, added);
    }
  }
  return true;
}

void cutAlongPlane(std::vector<MeshVertex>& vertices, std::vector<Triangle>& triangles, double at) {
  auto side = [&](uint32_t v) {
    const double z = vertices[v].z;
    return z < at ? -1 : z > at ? 1 : 0;
  };
  std::unordered_map<uint64_t, uint32_t> crossing; // side -> the corner made on the plane
  auto onPlane = [&](uint32_t a, uint32_t b) {
    const auto [it, added] = crossing.try_emplace(sideKey(a, b), 0);
    if (added) {
      // From the lower-numbered end, so that both triangles of a side agree.
      const MeshVertex& p = vertices[std::min(a, b)];
      const MeshVertex& q = vertices[std::max(a, b)];
      const double t = (at - p.z) / (double{q.z} - p.z);
      it->second = static_cast<uint32_t>(vertices.size());
      vertices.push_back({static_cast<float>(p.x + t * (double{q.x} - p.x)),
                          static_cast<float>(p.y + t * (double{q.y} - p.y)),
                          static_cast<float>(at)});
    }
    return it->second;
  };
  const size_t count = triangles.size();
  for (size_t i = 0; i < count; ++i) {
    Triangle t = triangles[i];
    const std::array<int, 3> s{side(t[0]), side(t[1]), side(t[2])};
    const bool below = s[0] < 0 || s[1] < 0 || s[2] < 0;
    const bool above = s[0] > 0 || s[1] > 0 || s[2] > 0;
    if (!below || !above)
      continue;
    // Turned so that corner 0 is alone on its side, or the one on the plane.
    size_t first = 0;
    for (size_t k = 0; k < 3; ++k)
      if (s[k] == 0 || (s[k] != s[(k + 1) % 3] && s[k] != s[(k + 2) % 3]))
        first = k;
    const uint32_t p = t[first], q = t[(first + 1) % 3], r = t[(first + 2) % 3];
    if (side(p) == 0) {
      const uint32_t m = onPlane(q, r);
      triangles[i] = {p, q, m};
      triangles.push_back({p, m, r});
    } else {
      const uint32_t m1 = onPlane(p, q), m2 = onPlane(p, r);
      triangles[i] = {p, m1, m2};
      triangles.push_back({m1, q, r});
      triangles.push_back({m1, r, m2});
    }
  }
}

bool cutForTheShow(std::vector<MeshVertex>& vertices, std::vector<Triangle>& triangles,
                   double pieceSide, size_t pieceLimit) {
  cutAlongPlane(vertices, triangles, START_CUT_Z);
  if (!cutLargeFaces(vertices, triangles, pieceSide, pieceLimit))
    return false;
  // A cut close by a corner can leave a sliver that rounds to no area.
  std::erase_if(triangles, [&](const Triangle& t) {
    return faceFacing(vertices[t[0]], vertices[t[1]], vertices[t[2]]) < 0;
  });
  return true;
}
