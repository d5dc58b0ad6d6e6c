// SPDX-License-Identifier: GPL-2.0-or-later
// zebranium-scene with models past what the scene file holds: simplified
// until the faces with their fillers fit, the shape kept, the file one the
// show loads and flies through, and the refusals naming the option that gets
// a model in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "geometry/scene_loader.h"
#include "geometry/trig_tables.h"
#include "support/scene_checks.h"
#include "support/scene_conversion.h"
#include "support/test_machine.h"
#include "tools/common/scene_file.h"

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr int FILE_LIMIT = 32767;

// A sphere of radius 3 whose centre is 12 units ahead of a viewer looking
// along -z, wound outward: around * (2 * rings - 2) triangles, 30,000 for
// 150 and 101.
std::string sphereObj(int around = 150, int rings = 101) {
  std::string obj;
  char line[96];
  for (int i = 0; i <= rings; ++i)
    for (int j = 0; j < around; ++j) {
      const double th = PI * i / rings, ph = 2 * PI * j / around;
      std::snprintf(line, sizeof line, "v %.9f %.9f %.9f\n", 3 * std::sin(th) * std::cos(ph),
                    3 * std::cos(th), -12 + 3 * std::sin(th) * std::sin(ph));
      obj += line;
    }
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < around; ++j) {
      const int a = i * around + j + 1, b = i * around + (j + 1) % around + 1;
      const int c = b + around, d = a + around;
      if (i > 0)
        obj += "f " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + "\n";
      if (i < rings - 1)
        obj += "f " + std::to_string(a) + " " + std::to_string(c) + " " + std::to_string(d) + "\n";
    }
  return obj;
}

// The height of the terrain at (x, y).
double terrainHeight(double x, double y) {
  return 2 * std::sin(x / 9) * std::cos(y / 7);
}

// 125 x 120 cells of a rolling terrain made with z up, centred on the
// origin: 30,000 triangles, nearly all facing up, so that six faces of the
// file go to each. Cells of another size cover the same ground.
std::string terrainObj(int nx = 125, int ny = 120, double cell = 1) {
  std::string obj;
  char line[96];
  for (int y = 0; y <= ny; ++y)
    for (int x = 0; x <= nx; ++x) {
      const double px = (x - nx / 2.0) * cell, py = (y - ny / 2.0) * cell;
      std::snprintf(line, sizeof line, "v %.9f %.9f %.9f\n", px, py, terrainHeight(px, py));
      obj += line;
    }
  for (int y = 0; y < ny; ++y)
    for (int x = 0; x < nx; ++x) {
      const int a = y * (nx + 1) + x + 1;
      obj += "f " + std::to_string(a) + " " + std::to_string(a + 1) + " " +
             std::to_string(a + nx + 2) + " " + std::to_string(a + nx + 1) + "\n";
    }
  return obj;
}

// 6,000 separate quads, each with its own four corners: 24,000 vertices and
// 12,000 triangles whose pieces share no edge, 20 units ahead.
std::string piecesObj() {
  std::string obj;
  char line[256];
  for (int i = 0; i < 6000; ++i) {
    const double x = (i % 100) * 0.5 - 25, y = (i / 100) * 0.5 - 15, z = -20 - 0.2 * std::sin(i);
    std::snprintf(line, sizeof line, "v %g %g %g\nv %g %g %g\nv %g %g %g\nv %g %g %g\n", x, y, z,
                  x + 0.4, y, z, x + 0.4, y + 0.4, z, x, y + 0.4, z + 0.05);
    obj += line;
    const int a = 4 * i + 1;
    obj += "f " + std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + 2) +
           " " + std::to_string(a + 3) + "\n";
  }
  return obj;
}

// What the report line says a conversion did.
struct Reported {
  bool found = false;
  int source = 0, kept = 0, vertices = 0, faces = 0, fillers = 0;
  double errorPercent = 0;
};

// The number written right after `before` in text, or -1.
double numberAfter(const std::string& text, const std::string& before) {
  const size_t at = text.find(before);
  if (at == std::string::npos)
    return -1;
  const char* start = text.c_str() + at + before.size();
  char* end = nullptr;
  const double value = std::strtod(start, &end);
  return end == start ? -1 : value;
}

// The whole number written right before `after` in text, or -1.
int numberBefore(const std::string& text, const std::string& after) {
  const size_t at = text.find(after);
  if (at == std::string::npos)
    return -1;
  size_t from = at;
  while (from > 0 && std::isdigit(static_cast<unsigned char>(text[from - 1])))
    --from;
  return from == at ? -1 : std::stoi(text.substr(from, at - from));
}

// "N triangles simplified to K (its shape kept to E% of its size...); V
// vertices, F faces (L fillers".
Reported reported(const std::string& out) {
  Reported r;
  const size_t line = out.find(" triangles simplified to ");
  if (line == std::string::npos)
    return r;
  const std::string rest = out.substr(line);
  r.found = true;
  r.source = numberBefore(out, " triangles simplified to ");
  r.kept = static_cast<int>(numberAfter(rest, " triangles simplified to "));
  r.errorPercent = numberAfter(rest, "(its shape kept to ");
  r.vertices = numberBefore(rest, " vertices, ");
  r.faces = numberBefore(rest, " faces (");
  r.fillers = numberBefore(rest, " fillers");
  return r;
}

// Where a ray meets the scene first, in file units along dir (unit length).
double hitDistance(const SceneMesh& mesh, const Vec& from, const Vec& dir) {
  const RayProbe probe = castRay(mesh, from, dir, 1);
  if (!probe.hit)
    return -1;
  const auto& f = mesh.faces[probe.face];
  return rayHit(from, dir, cornerOf(mesh, f[0], 1), cornerOf(mesh, f[1], 1),
                cornerOf(mesh, f[2], 1));
}

// The shared checks on a written scene: counts within the file, every face
// number on its facing, every face with area, the fillers as reported, and
// the file loaded by the show's own loader.
void expectSceneChecksPass(const TempFolder& folder, const ConvertedModel& r,
                           const Reported& said) {
  EXPECT_LE(r.mesh.vertices.size(), static_cast<size_t>(FILE_LIMIT));
  EXPECT_LE(r.mesh.faces.size(), static_cast<size_t>(FILE_LIMIT));
  EXPECT_EQ(r.mesh.vertices.size(), static_cast<size_t>(said.vertices));
  EXPECT_EQ(r.mesh.faces.size(), static_cast<size_t>(said.faces));
  const FacingCheck check = checkFacings(r.mesh, 20);
  EXPECT_TRUE(check.misplaced.empty()) << "face " << check.misplaced.front();
  EXPECT_TRUE(check.withoutArea.empty());
  EXPECT_EQ(check.fillers, static_cast<size_t>(said.fillers));
  EXPECT_EQ(r.mesh.faces.size() - check.fillers, static_cast<size_t>(said.kept));
  SceneModel model{};
  ASSERT_EQ(loadScene(model, folder.file("level01.bi2").c_str(), -20), 0) << sceneLoadError;
  EXPECT_EQ(model.lastFace + 1, said.faces);
  freeScene(model);
}

TEST(BigModels, ThirtyThousandTrianglesFitKeepingTheirShape) {
  struct Case {
    const char* name;
    std::string obj;
    std::vector<std::string> options;
    int limit;
    bool sphere;
    int triangles = 30000;
  };
  const std::vector<Case> cases = {
      {"sphere", sphereObj(), {}, FILE_LIMIT, true},
      {"sphere within --max-faces", sphereObj(), {"--max-faces", "12000"}, 12000, true},
      {"terrain", terrainObj(), {"--up", "z", "--eye-height", "1.5"}, FILE_LIMIT, false},
      // Past four times what the file holds, brought down in one pass first.
      {"terrain of 292,500 triangles",
       terrainObj(390, 375, 0.32),
       {"--up", "z", "--eye-height", "1.5"},
       FILE_LIMIT,
       false,
       292500},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TempFolder folder;
    const ConvertedModel r = convertModel(folder, k.obj, k.options);
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    const Reported said = reported(r.run.out);
    ASSERT_TRUE(said.found) << r.run.out;
    EXPECT_EQ(said.source, k.triangles);
    EXPECT_LT(said.kept, 30000);
    EXPECT_LE(said.faces, k.limit);
    // The search keeps the most that fits: not far under the limit.
    EXPECT_GT(said.faces, k.limit * 9 / 10) << r.run.out;
    EXPECT_LT(said.errorPercent, 1.0) << r.run.out;
    expectSceneChecksPass(folder, r, said);
    if (HasFatalFailure())
      return;

    if (k.sphere) {
      // From the centre, 12 units ahead, every ray meets the surface between
      // the radius and the sag of a chord: no hole, no dent.
      int rays = 0;
      for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 8; ++j, ++rays) {
          const double th = PI * (i + 0.37) / 12, ph = 2 * PI * (j + 0.21) / 8;
          const Vec dir{std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph)};
          const double t = hitDistance(r.mesh, {0, 0, 12}, dir);
          EXPECT_GT(t, 3 * 0.97) << "ray " << rays;
          EXPECT_LT(t, 3 * 1.0001) << "ray " << rays;
        }
      // Every facing has its share: few fillers.
      EXPECT_LT(said.fillers, said.faces / 3);
    } else {
      // Straight down from above the eye, the ground stands where the
      // terrain's heights put it, 1.5 under the eye at the origin; nearly
      // every face looks up, the rest of each round of six is fillers.
      for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j) {
          const double x = -48.3 + 16.1 * i, y = -47.7 + 15.9 * j;
          // Model (x, y, z) is the show's (x, -z, y) (y grows downward),
          // moved so that the ground at the origin, at height 0, is 1.5
          // below the eye.
          const double t = hitDistance(r.mesh, {x, -10, y}, {0, 1, 0});
          ASSERT_GT(t, 0) << x << "," << y;
          EXPECT_NEAR(-10 + t, 1.5 - terrainHeight(x, y), 0.15) << x << "," << y;
        }
      EXPECT_GT(said.fillers, said.faces * 3 / 4);
    }

    // The show's motion: a quarter turn left and back keeps the viewer
    // clear of every face.
    std::vector<uint8_t> keys(64, '4');
    keys.insert(keys.end(), 64, '6');
    SceneModel model{};
    buildTrigTables(1);
    ASSERT_EQ(loadScene(model, folder.file("level01.bi2").c_str(), -20), 0);
    const ReplayFigures figures = replayFlight(model, keys);
    freeScene(model);
    EXPECT_EQ(figures.frames, 129);
    EXPECT_GT(figures.closest, 20.0);
  }
}

// A ground of 30 x 30 tiles under the viewer beside a sphere that needs
// simplifying: simplification merges the flat ground, and the cutting after
// it brings it back to pieces the show draws well, none longer a side than
// 80 file units, covering the whole ground.
TEST(BigModels, ATiledGroundKeepsItsTilesThroughSimplification) {
  std::string obj = sphereObj();
  const int vertices = 150 * 102;
  constexpr int N = 30;
  for (int i = 0; i <= N; ++i)
    for (int j = 0; j <= N; ++j)
      obj += "v " + std::to_string(-300 + 20 * j) + " -4 " + std::to_string(20 - 20 * i) + "\n";
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) {
      const int a = vertices + i * (N + 1) + j + 1;
      obj += "f " + std::to_string(a) + " " + std::to_string(a + 1) + " " +
             std::to_string(a + N + 2) + " " + std::to_string(a + N + 1) + "\n";
    }
  TempFolder folder;
  const ConvertedModel r = convertModel(folder, obj, {});
  ASSERT_EQ(r.run.status, 0) << r.run.err;
  ASSERT_TRUE(reported(r.run.out).found) << r.run.out;
  double ground = 0, longest = 0;
  for (const auto& f : r.mesh.faces) {
    if (isFiller(f))
      continue;
    const Vec a = cornerOf(r.mesh, f[0], 1), b = cornerOf(r.mesh, f[1], 1),
              c = cornerOf(r.mesh, f[2], 1);
    longest = std::max({longest, length(b - a), length(c - b), length(a - c)});
    if (std::fabs(a.y - 4) < 1e-3 && std::fabs(b.y - 4) < 1e-3 && std::fabs(c.y - 4) < 1e-3)
      ground += length(cross(b - a, c - a)) / 2;
  }
  EXPECT_LE(longest, 80.0);
  EXPECT_NEAR(ground, 600.0 * 600.0, 1.0) << "the ground has holes or overlaps";
}

TEST(BigModels, PiecesThatShareNoEdgeFitTheVertexCountToo) {
  TempFolder folder;
  const ConvertedModel r = convertModel(folder, piecesObj(), {});
  ASSERT_EQ(r.run.status, 0) << r.run.err;
  const Reported said = reported(r.run.out);
  ASSERT_TRUE(said.found) << r.run.out;
  EXPECT_EQ(said.source, 12000);
  // Nearly all face the viewer: about six faces each, and four corners of
  // their own to each quad.
  EXPECT_LE(said.faces, FILE_LIMIT);
  EXPECT_LE(said.vertices, FILE_LIMIT);
  expectSceneChecksPass(folder, r, said);
}

TEST(BigModels, AModelThatFitsIsWrittenAsItIs) {
  // 20 x 25 cells of the sphere: 960 triangles, well within the file.
  TempFolder folder;
  const ConvertedModel r = convertModel(folder, sphereObj(20, 25), {});
  ASSERT_EQ(r.run.status, 0) << r.run.err;
  EXPECT_FALSE(reported(r.run.out).found);
  EXPECT_NE(r.run.out.find("level01.bi2: 960 triangles; 520 vertices"), std::string::npos)
      << r.run.out;
  EXPECT_EQ(r.mesh.vertices.size(), 20u * 26);
  EXPECT_EQ(r.mesh.faces.size() - checkFacings(r.mesh, 20).fillers, 960u);
}

TEST(BigModels, RefusalsNameTheOptionThatGetsTheModelIn) {
  const std::string cube = "v -2 -2 -6\nv 2 -2 -6\nv 2 2 -6\nv -2 2 -6\n"
                           "v -2 -2 -10\nv 2 -2 -10\nv 2 2 -10\nv -2 2 -10\n"
                           "f 1 2 3 4\nf 6 5 8 7\nf 5 1 4 8\nf 2 6 7 3\nf 4 3 7 8\nf 5 6 2 1\n";
  struct Case {
    std::vector<std::string> options;
    std::string says;
  };
  const std::vector<Case> cases = {
      {{"--max-faces", "40000"},
       "--max-faces 40000: a scene file holds at most 32767 faces, fillers included; give "
       "--max-faces 32767 or less, or leave it out to simplify the model until it fits"},
      {{"--max-faces", "0"}, "--max-faces takes a whole number from 1 to 32767, not \"0\""},
      {{"--max-faces", "12.5"}, "--max-faces takes a whole number from 1 to 32767, not \"12.5\""},
      {{"--max-faces", "all"}, "--max-faces takes a whole number from 1 to 32767, not \"all\""},
  };
  for (const Case& k : cases) {
    TempFolder folder;
    const ConvertedModel r = convertModel(folder, cube, k.options);
    EXPECT_EQ(r.run.status, 2) << k.says;
    EXPECT_NE(r.run.err.find(k.says), std::string::npos) << r.run.err;
    EXPECT_FALSE(std::ifstream(folder.file("level01.bi2")).good()) << k.says;
  }

  // Below what simplifying can reach, the refusal names the least count
  // that does; given that, the model goes in.
  TempFolder folder;
  const ConvertedModel tight = convertModel(folder, cube, {"--max-faces", "1"});
  EXPECT_EQ(tight.run.status, 2);
  EXPECT_FALSE(std::ifstream(folder.file("level01.bi2")).good());
  const double named = numberAfter(tight.run.err, "past --max-faces 1; give --max-faces ");
  ASSERT_GT(named, 0) << tight.run.err;
  EXPECT_NE(tight.run.err.find(" or more"), std::string::npos) << tight.run.err;
  const std::string least = std::to_string(static_cast<int>(named));
  EXPECT_GT(std::stoi(least), 1);
  const ConvertedModel enough = convertModel(folder, cube, {"--max-faces", least});
  ASSERT_EQ(enough.run.status, 0) << enough.run.err;
  EXPECT_LE(enough.mesh.faces.size(), static_cast<size_t>(std::stoi(least)));
  EXPECT_TRUE(checkFacings(enough.mesh, 20).misplaced.empty());
}

} // namespace
