// SPDX-License-Identifier: GPL-2.0-or-later
// Cutting large faces into the pieces the show draws whole: no side past the
// limit, the area kept, the same pieces in the same order as the plain
// cutting it stands for, and its work bounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "tools/scene/face_cutting.h"
#include "tools/scene/scene_fit.h"

namespace {

struct Mesh {
  std::vector<MeshVertex> vertices;
  std::vector<Triangle> triangles;
};

uint64_t plainKey(uint32_t a, uint32_t b) {
  return a < b ? uint64_t{a} << 32 | b : uint64_t{b} << 32 | a;
}

double plainLength(const MeshVertex& a, const MeshVertex& b) {
  const double dx = double{b.x} - a.x, dy = double{b.y} - a.y, dz = double{b.z} - a.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The cutting as it first read: every side's triangles in one map, each
// list a vector with a triangle taken out by moving the last into its
// place; a side queued by its length when its list gains its first.
void plainCut(Mesh& m, double limit) {
  struct Side {
    double length;
    uint32_t a, b;
    bool operator<(const Side& other) const { return length < other.length; }
  };
  std::priority_queue<Side> longest;
  std::map<uint64_t, std::vector<uint32_t>> owners;
  auto add = [&](uint32_t a, uint32_t b, uint32_t t) {
    std::vector<uint32_t>& list = owners[plainKey(a, b)];
    if (list.empty() && plainLength(m.vertices[a], m.vertices[b]) > limit)
      longest.push({plainLength(m.vertices[a], m.vertices[b]), a, b});
    list.push_back(t);
  };
  auto drop = [&](uint32_t a, uint32_t b, uint32_t t) {
    std::vector<uint32_t>& list = owners[plainKey(a, b)];
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i] == t) {
        list[i] = list.back();
        list.pop_back();
        break;
      }
  };
  for (uint32_t i = 0; i < m.triangles.size(); ++i)
    for (size_t k = 0; k < 3; ++k)
      add(m.triangles[i][k], m.triangles[i][(k + 1) % 3], i);
  while (!longest.empty()) {
    const Side side = longest.top();
    longest.pop();
    const std::vector<uint32_t> cut = owners[plainKey(side.a, side.b)];
    if (cut.empty())
      continue;
    const MeshVertex a = m.vertices[side.a], b = m.vertices[side.b];
    const auto middle = static_cast<uint32_t>(m.vertices.size());
    m.vertices.push_back({static_cast<float>((double{a.x} + b.x) / 2),
                          static_cast<float>((double{a.y} + b.y) / 2),
                          static_cast<float>((double{a.z} + b.z) / 2)});
    for (const uint32_t t : cut) {
      Triangle c = m.triangles[t];
      while (plainKey(c[0], c[1]) != plainKey(side.a, side.b))
        c = {c[1], c[2], c[0]};
      const auto added = static_cast<uint32_t>(m.triangles.size());
      for (size_t k = 0; k < 3; ++k)
        drop(c[k], c[(k + 1) % 3], t);
      m.triangles[t] = {c[0], middle, c[2]};
      m.triangles.push_back({middle, c[1], c[2]});
      add(c[0], middle, t);
      add(middle, c[2], t);
      add(c[2], c[0], t);
      add(middle, c[1], added);
      add(c[1], c[2], added);
      add(c[2], middle, added);
    }
  }
}

double area(const Mesh& m) {
  double sum = 0;
  for (const Triangle& t : m.triangles) {
    const MeshVertex &a = m.vertices[t[0]], &b = m.vertices[t[1]], &c = m.vertices[t[2]];
    const double u[3] = {double{b.x} - a.x, double{b.y} - a.y, double{b.z} - a.z};
    const double v[3] = {double{c.x} - a.x, double{c.y} - a.y, double{c.z} - a.z};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                         u[0] * v[1] - u[1] * v[0]};
    sum += std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) / 2;
  }
  return sum;
}

double longestSide(const Mesh& m) {
  double longest = 0;
  for (const Triangle& t : m.triangles)
    for (size_t k = 0; k < 3; ++k)
      longest = std::max(longest, plainLength(m.vertices[t[k]], m.vertices[t[(k + 1) % 3]]));
  return longest;
}

// n x n tiles of side wide, each two triangles sharing its diagonal.
Mesh tiledGround(int n, float side) {
  Mesh m;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i)
      m.vertices.push_back({side * static_cast<float>(i), 2, -10 - side * static_cast<float>(j)});
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const auto a = static_cast<uint32_t>(j * (n + 1) + i), b = a + 1,
                 c = a + static_cast<uint32_t>(n) + 2, d = a + static_cast<uint32_t>(n) + 1;
      m.triangles.push_back({a, b, c});
      m.triangles.push_back({a, c, d});
    }
  return m;
}

// Slivers round a small circle, all meeting at one corner far off.
Mesh fanToAFarCorner(int slivers, float far) {
  Mesh m;
  for (int i = 0; i <= slivers; ++i) {
    const double a = 3.14159265358979323846 * i / slivers;
    m.vertices.push_back(
        {static_cast<float>(3 * std::cos(a)), static_cast<float>(3 * std::sin(a)), -10});
  }
  m.vertices.push_back({0, far, -10});
  const auto apex = static_cast<uint32_t>(slivers + 1);
  for (uint32_t i = 0; i < static_cast<uint32_t>(slivers); ++i)
    m.triangles.push_back({i, i + 1, apex});
  return m;
}

// Fins on one long side: four triangles share it, the case a list of two
// does not hold.
Mesh finsOnOneSide() {
  Mesh m;
  m.vertices = {{0, 0, -10},    {0, 0, -400},    {150, 0, -200},
                {0, 150, -200}, {-150, 0, -200}, {0, -150, -200}};
  for (uint32_t k = 2; k < 6; ++k)
    m.triangles.push_back({0, 1, k});
  return m;
}

// Large triangles thrown about over a few shared corners, some twins wound
// both ways.
Mesh thrownTriangles() {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> at(-300, 300);
  Mesh m;
  for (int i = 0; i < 24; ++i)
    m.vertices.push_back({at(random), at(random) / 4, at(random) - 320});
  std::uniform_int_distribution<uint32_t> corner(0, 23);
  for (int i = 0; i < 40; ++i) {
    const uint32_t a = corner(random), b = corner(random), c = corner(random);
    if (a != b && b != c && a != c) {
      m.triangles.push_back({a, b, c});
      if (i % 7 == 0)
        m.triangles.push_back({a, c, b});
    }
  }
  return m;
}

TEST(FaceCutting, CutsAsThePlainCuttingDoesWithinTheLimit) {
  struct Case {
    const char* name;
    Mesh mesh;
  };
  const Case cases[] = {
      {"one large quad", tiledGround(1, 600)},
      {"a tiled ground", tiledGround(6, 130)},
      {"tiles already small", tiledGround(4, 50)},
      {"slivers to a far corner", fanToAFarCorner(30, 3000)},
      {"fins on one side", finsOnOneSide()},
      {"triangles thrown about", thrownTriangles()},
  };
  for (const Case& k : cases) {
    Mesh fast = k.mesh, plain = k.mesh;
    CutWork work{SIZE_MAX};
    ASSERT_EQ(cutLargeFaces(fast.vertices, fast.triangles, PIECE_SIDE_LIMIT, SIZE_MAX, work),
              CutResult::Done)
        << k.name;
    plainCut(plain, PIECE_SIDE_LIMIT);
    EXPECT_EQ(fast.vertices, plain.vertices) << k.name;
    EXPECT_EQ(fast.triangles, plain.triangles) << k.name;
    EXPECT_LE(longestSide(fast), PIECE_SIDE_LIMIT) << k.name;
    EXPECT_NEAR(area(fast), area(k.mesh), area(k.mesh) * 1e-6) << k.name;
    // The work counts the triangles added, and the corners stay first.
    EXPECT_EQ(SIZE_MAX - work.piecesLeft, fast.triangles.size() - k.mesh.triangles.size())
        << k.name;
    EXPECT_TRUE(std::equal(k.mesh.vertices.begin(), k.mesh.vertices.end(), fast.vertices.begin()))
        << k.name;
  }
}

TEST(FaceCutting, PiecesAndWorkPastTheirBoundsLeaveTheMeshAsItWas) {
  const Mesh ground = tiledGround(1, 600);
  Mesh whole = ground;
  CutWork plenty{SIZE_MAX};
  ASSERT_EQ(cutLargeFaces(whole.vertices, whole.triangles, PIECE_SIDE_LIMIT, SIZE_MAX, plenty),
            CutResult::Done);
  const size_t pieces = whole.triangles.size(), added = pieces - ground.triangles.size();
  struct Case {
    size_t pieceLimit, work;
    CutResult result;
  };
  const Case cases[] = {
      {pieces, added, CutResult::Done},
      {pieces, added + 5, CutResult::Done},
      {pieces - 1, SIZE_MAX, CutResult::TooManyPieces},
      {SIZE_MAX, added - 1, CutResult::OutOfWork},
      {SIZE_MAX, 0, CutResult::OutOfWork},
  };
  for (const Case& k : cases) {
    Mesh m = ground;
    CutWork work{k.work};
    const CutResult result =
        cutLargeFaces(m.vertices, m.triangles, PIECE_SIDE_LIMIT, k.pieceLimit, work);
    EXPECT_EQ(result, k.result) << k.pieceLimit << " " << k.work;
    if (result == CutResult::Done) {
      EXPECT_EQ(m.triangles, whole.triangles);
      EXPECT_EQ(work.piecesLeft, k.work - added);
    } else {
      EXPECT_EQ(m.vertices, ground.vertices);
      EXPECT_EQ(m.triangles, ground.triangles);
    }
    // The work spent before it ran out stays spent: what is left is less
    // than the cut that did not fit (a side of a ground has two triangles).
    if (result == CutResult::OutOfWork) {
      EXPECT_LT(work.piecesLeft, 2u) << k.work;
    }
  }
}

TEST(FaceCutting, ASideAsFineAsItsFloatsGoIsLeftWhole) {
  // At 2^31 the floats lie 256 apart: the sides along x halve down to 256
  // and no further, where they were once cut until the pieces ran out, and
  // the slanting ones at their grain would halve only across it.
  const float x = 2147483648.0f;
  Mesh m;
  m.vertices = {{x, 0, -10}, {x + 1024, 0, -10}, {x, 60, -10}};
  m.triangles = {{0, 1, 2}};
  CutWork work{SIZE_MAX};
  ASSERT_EQ(cutLargeFaces(m.vertices, m.triangles, PIECE_SIDE_LIMIT, 100000, work),
            CutResult::Done);
  EXPECT_LT(m.triangles.size(), 40u);
  for (const Triangle& t : m.triangles)
    for (size_t k = 0; k < 3; ++k) {
      const MeshVertex &a = m.vertices[t[k]], &b = m.vertices[t[(k + 1) % 3]];
      if (plainLength(a, b) <= PIECE_SIDE_LIMIT)
        continue;
      const MeshVertex half{static_cast<float>((double{a.x} + b.x) / 2),
                            static_cast<float>((double{a.y} + b.y) / 2),
                            static_cast<float>((double{a.z} + b.z) / 2)};
      EXPECT_GT(std::max(plainLength(a, half), plainLength(half, b)), plainLength(a, b) * 0.75)
          << a.x << "," << a.y << " to " << b.x << "," << b.y;
    }
}

// A tiled ground needs no cutting as it stands, but simplified it merges
// into large faces that cut into many pieces: the work for those cuts is
// what the budget bounds.
TEST(FaceCutting, TheWorkOfOneConversionBoundsTheSimplifiersCuts) {
  const Mesh ground = tiledGround(16, 20);
  FitLimits limits;
  limits.maxFaces = 600;
  limits.pieceSide = PIECE_SIDE_LIMIT;
  Mesh full = ground;
  FitOutcome all;
  ASSERT_TRUE(fitScene(full.vertices, full.triangles, limits, all));
  ASSERT_TRUE(all.simplified);
  ASSERT_GT(all.piecesCut, 0u);

  // All the work it took: the same scene.
  Mesh same = ground;
  FitOutcome again;
  limits.cutWork = all.piecesCut;
  ASSERT_TRUE(fitScene(same.vertices, same.triangles, limits, again));
  EXPECT_EQ(same.triangles, full.triangles);
  EXPECT_EQ(same.vertices, full.vertices);

  // None: refused as out of work, with the count the model needs as it is.
  Mesh none = ground;
  FitOutcome refused;
  limits.cutWork = 0;
  EXPECT_FALSE(fitScene(none.vertices, none.triangles, limits, refused));
  EXPECT_TRUE(refused.outOfCutWork);
  EXPECT_FALSE(refused.tooLarge);
  EXPECT_GT(refused.leastFaces, limits.maxFaces);

  // Spent midway: the best fit found before it stands, within the faces.
  size_t keptBest = 0;
  for (size_t share = 1; share < 8; ++share) {
    Mesh m = ground;
    FitOutcome outcome;
    limits.cutWork = all.piecesCut * share / 8;
    if (fitScene(m.vertices, m.triangles, limits, outcome)) {
      ++keptBest;
      EXPECT_LE(countScene(m.vertices, m.triangles).faces, limits.maxFaces);
      EXPECT_LE(longestSide({m.vertices, m.triangles}), PIECE_SIDE_LIMIT);
    } else {
      EXPECT_TRUE(outcome.outOfCutWork) << share;
    }
  }
  EXPECT_GT(keptBest, 0u);
}

} // namespace
