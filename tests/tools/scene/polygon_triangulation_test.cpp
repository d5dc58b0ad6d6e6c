// SPDX-License-Identifier: GPL-2.0-or-later
// Ear clipping of one polygon: every corner used, the polygon's winding kept,
// its area covered once, and the same triangles as the plain ear clipping it
// stands for (the first ear from the ring's head each time).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "support/scene_checks.h"
#include "tools/scene/polygon_triangulation.h"

namespace {

using Flat = std::array<double, 2>;
using Cut = std::vector<std::array<int, 3>>;

double area2(const Flat& a, const Flat& b, const Flat& c) {
  return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

// The plain ear clipping, a corner at a time over the whole ring: a corner is
// an ear when it turns the polygon's way and no other corner lies in its
// triangle or on its edges; the first ear from the head is cut, and cutting
// the head makes the next corner the head. With no ear left the rest is a
// fan from the head. For polygons in the xy plane.
Cut plainEarClipping(const std::vector<Point3>& corners) {
  double signedArea = 0;
  const size_t n = corners.size();
  for (size_t i = 0; i < n; ++i)
    signedArea += corners[i][0] * corners[(i + 1) % n][1] - corners[(i + 1) % n][0] * corners[i][1];
  const double sign = signedArea >= 0 ? 1 : -1;
  std::vector<int> ring;
  for (size_t i = 0; i < n; ++i)
    ring.push_back(static_cast<int>(i));
  auto flat = [&](int i) {
    const Point3& p = corners[static_cast<size_t>(i)];
    return Flat{p[0], p[1] * sign};
  };
  Cut out;
  while (ring.size() > 3) {
    const size_t m = ring.size();
    size_t ear = m;
    for (size_t i = 0; i < m && ear == m; ++i) {
      const int a = ring[(i + m - 1) % m], b = ring[i], c = ring[(i + 1) % m];
      if (area2(flat(a), flat(b), flat(c)) <= 0)
        continue;
      bool clear = true;
      for (const int w : ring)
        if (w != a && w != b && w != c && area2(flat(a), flat(b), flat(w)) >= 0 &&
            area2(flat(b), flat(c), flat(w)) >= 0 && area2(flat(c), flat(a), flat(w)) >= 0)
          clear = false;
      if (clear)
        ear = i;
    }
    if (ear == m) {
      for (size_t k = 1; k + 1 < m; ++k)
        out.push_back({ring[0], ring[k], ring[k + 1]});
      return out;
    }
    out.push_back({ring[(ear + m - 1) % m], ring[ear], ring[(ear + 1) % m]});
    ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(ear));
  }
  out.push_back({ring[0], ring[1], ring[2]});
  return out;
}

// A star round the origin: corners at random radii, so about half of them
// reflex; seen from +z, counter-clockwise unless `clockwise`. With the radii
// close together it is convex, or nearly.
std::vector<Point3> randomStar(std::mt19937& random, size_t corners, bool clockwise,
                               double least = 0.2) {
  std::uniform_real_distribution<double> radius(least, 3.0);
  std::vector<Point3> star;
  for (size_t i = 0; i < corners; ++i) {
    const double angle = 2 * 3.14159265358979323846 * static_cast<double>(i) /
                         static_cast<double>(corners) * (clockwise ? -1 : 1);
    const double r = radius(random);
    star.push_back({r * std::cos(angle), r * std::sin(angle), 0});
  }
  return star;
}

} // namespace

TEST(PolygonTriangulation, SmallPolygonsCutAsTheyAlwaysWere) {
  struct Case {
    const char* name;
    std::vector<Point3> polygon;
    Cut triangles;
  };
  const std::vector<Case> cases = {
      {"too few", {{0, 0, 0}, {1, 0, 0}}, {}},
      {"triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}},
      {"square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{3, 0, 1}, {1, 2, 3}}},
      {"square clockwise", {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {{3, 0, 1}, {1, 2, 3}}},
      // The corner in the middle of a side is straight: never an ear itself.
      {"a corner on a side",
       {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}},
       {{4, 0, 1}, {4, 1, 2}, {2, 3, 4}}},
      // Crossing itself: no ear is left after one cut and the rest is fanned.
      {"bow tie", {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}}},
  };
  for (const Case& k : cases)
    EXPECT_EQ(triangulatePolygon(k.polygon), k.triangles) << k.name;
}

TEST(PolygonTriangulation, CutsAsThePlainEarClippingDoes) {
  std::mt19937 random(33);
  // Small polygons walk the ring; past 32 corners they are searched by place.
  std::uniform_int_distribution<size_t> small(4, 60), large(33, 250);
  for (int round = 0; round < 340; ++round) {
    const size_t corners = round < 300 ? small(random) : large(random);
    std::vector<Point3> polygon =
        randomStar(random, corners, round % 2 == 1, round % 3 == 2 ? 2.999 : 0.2);
    if (round % 5 == 0) {
      // Some corners on a grid, so that corners meet edges and one another.
      for (Point3& p : polygon) {
        p[0] = std::round(p[0] * 2) / 2;
        p[1] = std::round(p[1] * 2) / 2;
      }
    }
    if (round % 7 == 0)
      std::shuffle(polygon.begin(), polygon.end(), random); // crossing itself
    const Cut cut = triangulatePolygon(polygon);
    ASSERT_EQ(cut, plainEarClipping(polygon)) << "round " << round << ", " << corners << " corners";
  }
}

// The model's limit: a face of 32,769 corners, in a few shapes that make
// ear clipping slow, cut whole, and one that takes more work than it is
// given cut not at all.
TEST(PolygonTriangulation, TheLargestFacesAreCutWholeWithinTheirWork) {
  constexpr size_t CORNERS = 32769;
  constexpr double PI = 3.14159265358979323846;
  std::mt19937 random(28);
  std::vector<Point3> circle, rounded, star, comb;
  for (size_t i = 0; i < CORNERS; ++i) {
    const double angle = 2 * PI * static_cast<double>(i) / CORNERS;
    circle.push_back({std::cos(angle), std::sin(angle), 0});
    // As a model file would hold it: to five places, no longer quite convex.
    rounded.push_back(
        {std::round(std::cos(angle) * 3e5) / 1e5, std::round(std::sin(angle) * 3e5) / 1e5, 0});
    const double r = i % 2 == 0 ? 1.0 : 0.01;
    star.push_back({r * std::cos(angle), r * std::sin(angle), 0});
  }
  // Teeth along a bar, clockwise: up and down again every four corners, then
  // back under them.
  const size_t teeth = (CORNERS - 1) / 4;
  for (size_t t = 0; t < teeth; ++t) {
    const double x = static_cast<double>(t);
    comb.insert(comb.end(), {{x, 0, 0}, {x + 0.5, 0, 0}, {x + 0.5, 100, 0}, {x + 0.9, 100, 0}});
  }
  comb.push_back({static_cast<double>(teeth), -1, 0});
  comb.insert(comb.begin(), {0, -1, 0});
  for (const auto& [name, polygon] :
       {std::pair{"circle", circle}, std::pair{"star", star}, std::pair{"comb", comb}}) {
    uint64_t work = 200'000'000;
    const Cut cut = triangulatePolygon(polygon, &work);
    ASSERT_EQ(cut.size(), polygon.size() - 2) << name;
    double area = 0, cutArea = 0;
    for (size_t i = 0; i < polygon.size(); ++i) {
      const Point3& p = polygon[i];
      const Point3& q = polygon[(i + 1) % polygon.size()];
      area += (p[0] * q[1] - q[0] * p[1]) / 2;
    }
    for (const auto& t : cut) {
      const auto at = [&](int k) {
        return Flat{polygon[static_cast<size_t>(k)][0], polygon[static_cast<size_t>(k)][1]};
      };
      const double a = area2(at(t[0]), at(t[1]), at(t[2])) / 2;
      ASSERT_GE(a * area, 0) << name << ": a triangle runs against the polygon";
      cutArea += a;
    }
    EXPECT_NEAR(cutArea, area, 1e-6 * std::fabs(area)) << name;
  }
  uint64_t little = 1000;
  EXPECT_TRUE(triangulatePolygon(star, &little).empty());
}

TEST(PolygonTriangulation, CoversConcavePolygonsWithTheirOwnWinding) {
  struct Case {
    const char* name;
    std::vector<Point3> polygon;
    double area;
  };
  const std::vector<Case> cases = {
      {"L", {{0, 0, 0}, {3, 0, 0}, {3, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}}, 5},
      {"dart", {{0, 0, 0}, {2, 1, 0}, {4, 0, 0}, {2, 4, 0}}, 6},
      {"dart turned", {{0, 0, 0}, {0, 4, 2}, {0, 0, 4}, {0, 1, 2}}, 6},
      {"star",
       {{0, 3, 0},
        {1, 1, 0},
        {3, 1, 0},
        {1.5, -0.5, 0},
        {2, -3, 0},
        {0, -1.5, 0},
        {-2, -3, 0},
        {-1.5, -0.5, 0},
        {-3, 1, 0},
        {-1, 1, 0}},
       0},
      {"U clockwise",
       {{0, 0, 0}, {0, 3, 0}, {1, 3, 0}, {1, 1, 0}, {2, 1, 0}, {2, 3, 0}, {3, 3, 0}, {3, 0, 0}},
       7},
  };
  for (const Case& k : cases) {
    const auto triangles = triangulatePolygon(k.polygon);
    ASSERT_EQ(triangles.size(), k.polygon.size() - 2) << k.name;
    // Twice the signed area along the polygon's own normal (Newell).
    Vec normal{0, 0, 0};
    const size_t n = k.polygon.size();
    for (size_t i = 0; i < n; ++i) {
      const Point3& p = k.polygon[i];
      const Point3& q = k.polygon[(i + 1) % n];
      normal = normal + Vec{(p[1] - q[1]) * (p[2] + q[2]), (p[2] - q[2]) * (p[0] + q[0]),
                            (p[0] - q[0]) * (p[1] + q[1])};
    }
    const Vec unit = normal * (1.0 / length(normal));
    double total = 0;
    for (const auto& t : triangles) {
      auto at = [&](int i) {
        const Point3& p = k.polygon[static_cast<size_t>(i)];
        return Vec{p[0], p[1], p[2]};
      };
      const double signedArea = dot(cross(at(t[1]) - at(t[0]), at(t[2]) - at(t[0])), unit) / 2;
      EXPECT_GT(signedArea, 0) << k.name << ": a triangle runs against the polygon";
      total += signedArea;
    }
    EXPECT_NEAR(total, length(normal) / 2, 1e-9) << k.name;
    if (k.area > 0) {
      EXPECT_NEAR(total, k.area, 1e-9) << k.name;
    }
  }
}
