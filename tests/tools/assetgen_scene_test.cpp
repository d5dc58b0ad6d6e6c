// The scene and its flight: valid counts and corners, faces wound and ordered
// for the show's cull and shades, a closed tunnel network around the path,
// and a replay of keys.dat through the show's own motion code that keeps the
// viewer clear of every face.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "generated_assets.h"
#include "geometry/scene_loader.h"
#include "geometry/trig_tables.h"
#include "level.h"
#include "player/command_stream.h"
#include "player/scene_motion.h"

namespace {

// Checks the scene file and the flight through it. The vector helpers serve two geometric
// routines: rayHit probes whether walls close around the path, and distanceToTriangle measures the
// viewer's clearance during the replay. The SceneFile tests work on the decoded mesh, scaled by
// SCENE_FILE_SCALE, while the FlightReplay fixture loads the same file into a model and moves it
// by the bytes of keys.dat, with the viewer staying at the origin. The last test looks at the byte
// stream alone.
struct Vec {
  double x, y, z;
  Vec operator+(const Vec& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec operator-(const Vec& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vec operator*(double k) const { return {x * k, y * k, z * k}; }
};
double dot(const Vec& a, const Vec& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
// The order of the arguments matters: swapping them flips the sign, and the facing tests read the
// drawn side from that sign.
Vec cross(const Vec& a, const Vec& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double length(const Vec& v) {
  return std::sqrt(dot(v, v));
}

// Distance from p to the triangle abc (closest point by regions).
double distanceToTriangle(const Vec& p, const Vec& a, const Vec& b, const Vec& c) {
  // The dot products of the two edges with the vectors from each corner to p tell which region p
  // is in. Corners and edges are tried first, and the interior formula at the end relies on all of
  // them having been ruled out.
  const Vec ab = b - a, ac = c - a, ap = p - a;
  const double d1 = dot(ab, ap), d2 = dot(ac, ap);
  if (d1 <= 0 && d2 <= 0)
    return length(ap);
  const Vec bp = p - b;
  const double d3 = dot(ab, bp), d4 = dot(ac, bp);
  if (d3 >= 0 && d4 <= d3)
    return length(bp);
  // A value of vc at or below zero puts p on the outer side of edge ab. With a (0,0,0), b (4,0,0),
  // c (0,4,0) and p (1,-3,0), d1 is 4, d3 is -12 and vc is -192; the fraction 4 / 16 gives the
  // point (1,0,0), 3 away.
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
  // Here p projects inside the triangle, and dividing by the sum turns va, vb and vc into weights
  // that add up to 1.
  const double denom = 1.0 / (va + vb + vc);
  return length(p - (a + ab * (vb * denom) + ac * (vc * denom)));
}

// Ray parameter of the hit, or a negative number when the ray misses.
double rayHit(const Vec& origin, const Vec& dir, const Vec& a, const Vec& b, const Vec& c) {
  // Solves origin + t * dir = a + u * e1 + v * e2 for u, v and t. Hits from either side count, so
  // the caller has to check the side itself.
  const Vec e1 = b - a, e2 = c - a;
  const Vec p = cross(dir, e2);
  const double det = dot(e1, p);
  // A determinant near zero means the ray runs parallel to the triangle's plane.
  if (std::fabs(det) < 1e-12)
    return -1;
  const Vec s = origin - a;
  const double u = dot(s, p) / det;
  // The small margin lets a ray that lands on an edge count as a hit, so rounding does not let it
  // slip between two neighbours.
  if (u < -1e-9 || u > 1 + 1e-9)
    return -1;
  const Vec q = cross(s, e1);
  const double v = dot(dir, q) / det;
  if (v < -1e-9 || u + v > 1 + 1e-9)
    return -1;
  // The result is in lengths of dir, which need not be 1, and is negative for a triangle behind
  // the origin.
  return dot(e2, q) / det;
}

SceneMesh generatedMesh() {
  SceneMesh mesh;
  EXPECT_TRUE(decodeScene(generatedFile("level01.bi2"), mesh));
  return mesh;
}

// Scaling brings file units to the units of the level's path, so both can be used in one ray test.
Vec corner(const SceneMesh& mesh, int16_t index) {
  const MeshVertex& v = mesh.vertices[static_cast<size_t>(index)];
  return Vec{v.x, v.y, v.z} * SCENE_FILE_SCALE;
}

bool isFiller(const std::array<int16_t, 3>& f) {
  return f[0] == f[1] && f[1] == f[2];
}

TEST(SceneFile, CountsAndCornerNumbersAreValid) {
  const auto& bytes = generatedFile("level01.bi2");
  const SceneMesh mesh = generatedMesh();
  // A file of 8 vertices and 12 faces would take 4 + 96 + 72 = 172 bytes. Equality also rules out
  // trailing bytes.
  EXPECT_EQ(bytes.size(), 4 + 12 * mesh.vertices.size() + 6 * mesh.faces.size());
  EXPECT_GE(mesh.faces.size(), 1000u);
  EXPECT_LE(mesh.faces.size(), 8000u);
  // Corner numbers are int16_t and end at 32767.
  EXPECT_LT(mesh.vertices.size(), 32768u);
  for (const auto& face : mesh.faces)
    for (int16_t c : face) {
      ASSERT_GE(c, 0);
      ASSERT_LT(c, static_cast<int>(mesh.vertices.size()));
    }
}

TEST(SceneFile, EveryFaceNumberModSixMatchesItsFacing) {
  const SceneMesh mesh = generatedMesh();
  size_t fillers = 0;
  for (size_t j = 0; j < mesh.faces.size(); ++j) {
    const auto& f = mesh.faces[j];
    // A filler skips the checks but still takes up a number, which keeps the faces after it on
    // their right remainder.
    if (isFiller(f)) {
      ++fillers; // one shared vertex: the cull drops it, it only keeps the count
      continue;
    }
    const Vec a = corner(mesh, f[0]), b = corner(mesh, f[1]), c = corner(mesh, f[2]);
    // The show draws a face when (B - A) x (C - A) points away from the
    // viewer, so the drawn side looks along its negative.
    const Vec looks = cross(b - a, c - a) * -1.0;
    ASSERT_GT(length(looks), 0) << "face " << j << " has no area";
    const std::array<double, 3> n{looks.x, looks.y, looks.z};
    int axis = -1;
    for (int k = 0; k < 3; ++k) {
      // An aligned normal has one component that is not zero; a second one finds axis already set
      // and fails.
      if (std::fabs(n[static_cast<size_t>(k)]) > 1e-6) {
        ASSERT_EQ(axis, -1) << "face " << j << " is not aligned with an axis";
        axis = k;
      }
    }
    // The codes are 0 for +x, 1 for -x, 2 for +y, 3 for -y, 4 for +z and 5 for -z. A normal of
    // (0,-8,0) has axis 1 and gives 1 * 2 + 1 = 3, so it fits faces 3, 9, 15 and so on.
    const int facing = axis * 2 + (n[static_cast<size_t>(axis)] > 0 ? 0 : 1);
    EXPECT_EQ(facing, static_cast<int>(j % 6)) << "face " << j;
  }
  EXPECT_LT(fillers, mesh.faces.size() / 4);
}

TEST(SceneFile, WallsCloseAroundTheFlightAndShowTheirDrawnSideInward) {
  const SceneMesh mesh = generatedMesh();
  const Level level = buildLevel();
  int probes = 0;
  // Each point costs 26 rays against the whole mesh, so only every seventh one is probed.
  for (size_t i = 0; i < level.path.size(); i += 7) {
    const Vec from{static_cast<double>(level.path[i].x), static_cast<double>(level.path[i].y),
                   static_cast<double>(level.path[i].z)};
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dz = -1; dz <= 1; ++dz) {
          if (dx == 0 && dy == 0 && dz == 0)
            continue;
          // A slight skew keeps rays off shared edges.
          const Vec dir{dx + 0.0123, dy + 0.0071, dz + 0.0037};
          double best = 1e30;
          // One past the last face number stands for no hit.
          size_t hit = mesh.faces.size();
          for (size_t j = 0; j < mesh.faces.size(); ++j) {
            const auto& f = mesh.faces[j];
            if (isFiller(f))
              continue;
            const double t =
                rayHit(from, dir, corner(mesh, f[0]), corner(mesh, f[1]), corner(mesh, f[2]));
            // The lower limit drops misses, which are negative, and triangles behind the start;
            // the nearest hit left is the wall seen from there.
            if (t > 1e-6 && t < best) {
              best = t;
              hit = j;
            }
          }
          ASSERT_LT(hit, mesh.faces.size()) << "a ray from path point " << i << " escapes";
          const auto& f = mesh.faces[hit];
          const Vec a = corner(mesh, f[0]);
          const Vec n = cross(corner(mesh, f[1]) - a, corner(mesh, f[2]) - a);
          // A face is drawn when its normal points away from the viewer, that is, along the ray.
          EXPECT_GT(dot(n, dir), 0) << "path point " << i << " sees the back of face " << hit;
          ++probes;
        }
  }
  // More than 520 probes takes at least 21 points, so an empty or very short path cannot pass.
  EXPECT_GT(probes, 26 * 20);
}

class FlightReplay : public ::testing::Test {
protected:
  void SetUp() override {
    buildTrigTables(1);
    const std::string path = generatedFolder() + "/level01.bi2";
    // A fatal failure here makes GoogleTest skip the test body, though TearDown still runs.
    ASSERT_EQ(loadScene(model, path.c_str(), -20), 0) << sceneLoadError;
  }
  void TearDown() override { freeScene(model); }

  // Nearest face to the viewer (the origin of view coordinates).
  double clearance() const {
    double nearest = 1e30;
    // lastFace is the index of the last face, not a count, so the loop includes it.
    for (int j = 0; j <= model.lastFace; ++j) {
      const SceneFace& f = model.faces[j];
      if (f.corners[0] == f.corners[1] && f.corners[1] == f.corners[2])
        continue;
      auto at = [&](int k) { return Vec{f.corners[k]->x, f.corners[k]->y, f.corners[k]->z}; };
      nearest = std::min(nearest, distanceToTriangle({0, 0, 0}, at(0), at(1), at(2)));
    }
    return nearest;
  }

  bool vertexNearSingularity() const {
    // The band is open at both ends: a viewZ of -201.9 counts, while -198 does not.
    for (int i = 0; i <= model.lastVertex; ++i)
      if (std::fabs(model.vertices[i].viewZ + 200.0f) < 2.0f)
        return true;
    return false;
  }

  SceneModel model{};
};

TEST_F(FlightReplay, ViewerStaysClearOfEveryFaceAndEndsWhereThePlanSays) {
  const auto& keys = generatedFile("keys.dat");
  SceneMotion motion{};
  double closest = 1e30;
  int frames = 0;
  int nearRun = 0;
  int longestNearRun = 0;
  auto frame = [&] {
    transformVertices(model, motion);
    // A move belongs to one frame. Left set, it would be applied again by the next transform.
    motion.moveX = motion.moveY = motion.moveZ = 0.0f;
    ++frames;
    closest = std::min(closest, clearance());
    // Counts frames in a row, and a clear frame sets it back to 0: near, near, clear, near gives a
    // longest run of 2.
    nearRun = vertexNearSingularity() ? nearRun + 1 : 0;
    longestNearRun = std::max(longestNearRun, nearRun);
  };
  // The starting pose is measured too, before the first byte is applied.
  frame();
  // Only bytes for which applyCommand returns true make a frame; the others are applied without a
  // measurement.
  for (uint8_t b : keys)
    if (applyCommand(model, motion, b))
      frame();
  // Moves are 100 units: staying 300 away at every frame means no wall is
  // ever crossed between two frames either.
  RecordProperty("closest", std::to_string(closest));
  RecordProperty("frames", std::to_string(frames));
  RecordProperty("longestNearRun", std::to_string(longestNearRun));
  EXPECT_GT(closest, 300.0);
  EXPECT_LE(longestNearRun, 3) << "a vertex lingers near viewZ -200";
  EXPECT_GT(frames, 600);

  // The generator's idea of the final pose agrees with the show's replay.
  const Level level = buildLevel();
  const SceneMesh mesh = generatedMesh();
  for (size_t i : {size_t{0}, mesh.vertices.size() / 3, mesh.vertices.size() - 1}) {
    const MeshVertex& v = mesh.vertices[i];
    // Vertices are stored in file units, so they are scaled and rounded to the whole numbers
    // viewOf takes.
    const GridVector world{static_cast<int>(std::lround(v.x * SCENE_FILE_SCALE)),
                           static_cast<int>(std::lround(v.y * SCENE_FILE_SCALE)),
                           static_cast<int>(std::lround(v.z * SCENE_FILE_SCALE))};
    const GridVector view = viewOf(level.finalPose, world);
    // The replay reaches its pose through hundreds of frames, so 2 units of drift are allowed.
    EXPECT_NEAR(model.vertices[i].x, view.x, 2.0) << "vertex " << i;
    EXPECT_NEAR(model.vertices[i].y, view.y, 2.0) << "vertex " << i;
    EXPECT_NEAR(model.vertices[i].z, view.z, 2.0) << "vertex " << i;
  }
}

TEST(FlightStream, HasThreeMarksTheLastEndingTheFlight) {
  const auto& keys = generatedFile("keys.dat");
  std::vector<size_t> marks;
  const std::string meaningful = "sxadre465813q";
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == 'q')
      marks.push_back(i);
    // Idle bytes are accepted apart from the command letters; anything else in the stream fails.
    const bool known = meaningful.find(static_cast<char>(keys[i])) != std::string::npos;
    EXPECT_TRUE(known || keys[i] == FLIGHT_IDLE_BYTE) << "byte " << i << " is " << int{keys[i]};
  }
  // This has to be an ASSERT, since the lines below index marks up to 2.
  ASSERT_EQ(marks.size(), 3u);
  EXPECT_EQ(marks[2], keys.size() - 1);
  // The two stamps come during the flight, with moves on both sides.
  auto movesBetween = [&](size_t from, size_t to) {
    int moves = 0;
    for (size_t i = from; i < to; ++i)
      moves += keys[i] == 's' ? 1 : 0;
    return moves;
  };
  EXPECT_GT(movesBetween(0, marks[0]), 20);
  EXPECT_GT(movesBetween(marks[0], marks[1]), 20);
  EXPECT_GT(movesBetween(marks[1], marks[2]), 20);
  // About a minute of 60 ms ticks.
  EXPECT_GE(keys.size(), 800u);
  // At 60 ms a byte, 800 to 1300 bytes last 48 to 78 seconds.
  EXPECT_LE(keys.size(), 1300u);
}

} // namespace
