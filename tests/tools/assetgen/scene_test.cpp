// SPDX-License-Identifier: GPL-2.0-or-later
// The scene and its flight: valid counts and corners, faces wound and ordered
// for the show's cull and shades, closed spaces around the path,
// and a replay of keys.dat through the show's own motion code that keeps the
// viewer clear of every face.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "geometry/scene_loader.h"
#include "geometry/trig_tables.h"
#include "player/command_stream.h"
#include "player/scene_motion.h"
#include "support/generated_assets.h"
#include "support/scene_checks.h"
#include "tools/assetgen/level.h"

namespace {

SceneMesh generatedMesh() {
  SceneMesh mesh;
  EXPECT_TRUE(decodeScene(generatedFile("level01.bi2"), mesh));
  return mesh;
}

TEST(SceneFile, CountsAndCornerNumbersAreValid) {
  const auto& bytes = generatedFile("level01.bi2");
  const SceneMesh mesh = generatedMesh();
  EXPECT_EQ(bytes.size(), 4 + 12 * mesh.vertices.size() + 6 * mesh.faces.size());
  EXPECT_GE(mesh.faces.size(), 1000u);
  EXPECT_LE(mesh.faces.size(), 8000u);
  EXPECT_LT(mesh.vertices.size(), 32768u);
  for (const auto& face : mesh.faces)
    for (int16_t c : face) {
      ASSERT_GE(c, 0);
      ASSERT_LT(c, static_cast<int>(mesh.vertices.size()));
    }
}

TEST(SceneFile, EveryFaceNumberModSixMatchesItsFacing) {
  const SceneMesh mesh = generatedMesh();
  const FacingCheck check = checkFacings(mesh, SCENE_FILE_SCALE);
  EXPECT_TRUE(check.withoutArea.empty()) << "face " << check.withoutArea.front() << " has no area";
  EXPECT_TRUE(check.unaligned.empty())
      << "face " << check.unaligned.front() << " is not aligned with an axis";
  EXPECT_TRUE(check.misplaced.empty()) << "face " << check.misplaced.front();
  EXPECT_LT(check.fillers, mesh.faces.size() / 4);
}

TEST(SceneFile, WallsCloseAroundTheFlightAndShowTheirDrawnSideInward) {
  const SceneMesh mesh = generatedMesh();
  const Level level = buildLevel();
  int probes = 0;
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
          const RayProbe probe = castRay(mesh, from, dir, SCENE_FILE_SCALE);
          ASSERT_TRUE(probe.hit) << "a ray from path point " << i << " escapes";
          EXPECT_TRUE(probe.drawnSide)
              << "path point " << i << " sees the back of face " << probe.face;
          ++probes;
        }
  }
  EXPECT_GT(probes, 26 * 20);
}

class FlightReplay : public ::testing::Test {
protected:
  void SetUp() override {
    buildTrigTables(1);
    const std::string path = generatedFolder() + "/level01.bi2";
    ASSERT_EQ(loadScene(model, path.c_str(), -20), 0) << sceneLoadError;
  }
  void TearDown() override { freeScene(model); }

  SceneModel model{};
};

TEST_F(FlightReplay, ViewerStaysClearOfEveryFaceAndEndsWhereThePlanSays) {
  const auto& keys = generatedFile("keys.dat");
  const auto [closest, frames, longestNearRun] = replayFlight(model, keys);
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
    const GridVector world{static_cast<int>(std::lround(v.x * SCENE_FILE_SCALE)),
                           static_cast<int>(std::lround(v.y * SCENE_FILE_SCALE)),
                           static_cast<int>(std::lround(v.z * SCENE_FILE_SCALE))};
    const GridVector view = viewOf(level.finalPose, world);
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
    const bool known = meaningful.find(static_cast<char>(keys[i])) != std::string::npos;
    EXPECT_TRUE(known || keys[i] == FLIGHT_IDLE_BYTE) << "byte " << i << " is " << int{keys[i]};
  }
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
  EXPECT_LE(keys.size(), 1300u);
}

} // namespace
