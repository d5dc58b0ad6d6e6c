// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/scene/polygon_triangulation.h"

#include <cmath>
#include <cstddef>

namespace {

// Twice the signed area of the triangle in the plane, positive counter-clockwise.
double area2(const std::array<double, 2>& a, const std::array<double, 2>& b,
             const std::array<double, 2>& c) {
  return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

bool insideTriangle(const std::array<double, 2>& p, const std::array<double, 2>& a,
                    const std::array<double, 2>& b, const std::array<double, 2>& c) {
  return area2(a, b, p) >= 0 && area2(b, c, p) >= 0 && area2(c, a, p) >= 0;
}

} // namespace

std::vector<std::array<int, 3>> triangulatePolygon(const std::vector<Point3>& corners) {
  const int n = static_cast<int>(corners.size());
  std::vector<std::array<int, 3>> out;
  if (n < 3)
    return out;
  if (n == 3) {
    out.push_back({0, 1, 2});
    return out;
  }
  // Newell's normal, then the plane of its two smaller axes.
  Point3 normal{0, 0, 0};
  for (int i = 0; i < n; ++i) {
    const Point3& p = corners[static_cast<size_t>(i)];
    const Point3& q = corners[static_cast<size_t>((i + 1) % n)];
    normal[0] += (p[1] - q[1]) * (p[2] + q[2]);
    normal[1] += (p[2] - q[2]) * (p[0] + q[0]);
    normal[2] += (p[0] - q[0]) * (p[1] + q[1]);
  }
  size_t drop = 0;
  for (size_t k = 1; k < 3; ++k)
    if (std::fabs(normal[k]) > std::fabs(normal[drop]))
      drop = k;
  const size_t u = (drop + 1) % 3, v = (drop + 2) % 3;
  // Seen from the side the normal points to, the polygon runs counter-clockwise.
  const double sign = normal[drop] >= 0 ? 1.0 : -1.0;
  std::vector<std::array<double, 2>> flat;
  flat.reserve(corners.size());
  for (const Point3& p : corners)
    flat.push_back({p[u], p[v] * sign});

  // The ring of corners still to cut, as links; head is its lowest corner.
  // An ear is a corner turning the polygon's way with no other corner in its
  // triangle. Cutting one changes only its neighbours' triangles, and frees
  // the corners whose triangle it alone lay in: each corner that is no ear
  // keeps the corner that blocks it, so that only those are looked at again.
  // The ear cut is always the first in the ring's order.
  const auto count = static_cast<size_t>(n);
  std::vector<int> prev(count), next(count), blocker(count, -1);
  std::vector<char> ear(count, 0);
  std::vector<std::vector<int>> blocks(count);
  for (int i = 0; i < n; ++i) {
    prev[static_cast<size_t>(i)] = (i + n - 1) % n;
    next[static_cast<size_t>(i)] = (i + 1) % n;
  }
  auto judge = [&](int b) {
    const auto bi = static_cast<size_t>(b);
    ear[bi] = 0;
    blocker[bi] = -1;
    const int a = prev[bi], c = next[bi];
    const auto& pa = flat[static_cast<size_t>(a)];
    const auto& pb = flat[bi];
    const auto& pc = flat[static_cast<size_t>(c)];
    if (area2(pa, pb, pc) <= 0)
      return; // a reflex or straight corner is no ear
    for (int other = next[static_cast<size_t>(c)]; other != a;
         other = next[static_cast<size_t>(other)]) {
      if (insideTriangle(flat[static_cast<size_t>(other)], pa, pb, pc)) {
        blocker[bi] = other;
        blocks[static_cast<size_t>(other)].push_back(b);
        return;
      }
    }
    ear[bi] = 1;
  };
  for (int i = 0; i < n; ++i)
    judge(i);
  int head = 0;
  size_t left = count;
  while (left > 3) {
    int b = head;
    size_t looked = 0;
    while (looked < left && !ear[static_cast<size_t>(b)]) {
      b = next[static_cast<size_t>(b)];
      ++looked;
    }
    if (looked == left) {
      // Self-intersecting or degenerate: give up on ears and fan the rest.
      for (int at = next[static_cast<size_t>(head)]; next[static_cast<size_t>(at)] != head;
           at = next[static_cast<size_t>(at)])
        out.push_back({head, at, next[static_cast<size_t>(at)]});
      return out;
    }
    const auto bi = static_cast<size_t>(b);
    const int a = prev[bi], c = next[bi];
    out.push_back({a, b, c});
    next[static_cast<size_t>(a)] = c;
    prev[static_cast<size_t>(c)] = a;
    if (head == b)
      head = c;
    --left;
    ear[bi] = 0;
    if (left == 3)
      break;
    judge(a);
    judge(c);
    std::vector<int> freed;
    freed.swap(blocks[bi]);
    for (const int w : freed)
      if (w != a && w != c && blocker[static_cast<size_t>(w)] == b)
        judge(w);
  }
  const int second = next[static_cast<size_t>(head)];
  out.push_back({head, second, next[static_cast<size_t>(second)]});
  return out;
}
