// SPDX-License-Identifier: GPL-2.0-or-later
// Scene files that once broke the scene's frames, each run through the load,
// the vertex pass and the face pass as the scene stage runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "geometry/near_clip.h"
#include "geometry/scene_loader.h"
#include "geometry/triangle_fill.h"
#include "geometry/trig_tables.h"
#include "player/command_stream.h"
#include "player/face_pass.h"
#include "player/scene_motion.h"

namespace {

std::string fixture(const char* name) {
  return std::string(ZEBRANIUM_SOURCE_DIR) + "/tests/fixtures/scene/" + name;
}

class FoundScenes : public ::testing::Test {
protected:
  void SetUp() override {
    buildTrigTables(1);
    image.assign(BACK_BUFFER_BYTES, 0);
    backBuffer = image.data();
  }
  void TearDown() override {
    backBuffer = nullptr;
    freeScene(model);
  }

  void load(const char* name) {
    ASSERT_EQ(loadScene(model, fixture(name).c_str(), -20), 0) << sceneLoadError;
    const SceneMotion still{0.0f, 0.0f, 0.0f, 0, 0, 0};
    transformVertices(model, still);
  }

  std::vector<uint8_t> image;
  SceneModel model{-1, -1, nullptr, nullptr, nullptr, nullptr};
};

TEST_F(FoundScenes, NearClipOfHugePartsSaturatesOnTheRightSide) {
  // Corner 0 behind at screen x 1e19, corner 1 in front at 1e20, corner 2 at
  // (160, 150): base and step each beyond 2^62, whose 64-bit sum overflowed and
  // put the point at the left end of the int32 range.
  load("near_clip_overflow.bi2");
  const SceneVertex* v = model.vertices;
  ASSERT_LT(v[0].viewZ, NEAR_PLANE_Z);
  const struct {
    const SceneVertex& front;
    int32_t x;
    int32_t y;
  } edges[] = {
      {v[1], INT32_MAX, 100},
      // 1e19 + 2/3 * (160 - 1e19): still far right, though the step is negative.
      {v[2], INT32_MAX, 133},
  };
  for (const auto& edge : edges) {
    int32_t x = 0;
    int32_t y = 0;
    nearClipEdge(v[0], edge.front, x, y);
    EXPECT_EQ(x, edge.x);
    EXPECT_EQ(y, edge.y);
  }
  // The face is clockwise and in view, but both of its triangles lie right of
  // column 320 on every row they cover; the wrong side painted a wedge.
  drawFaces(model);
  EXPECT_EQ(std::count(image.begin(), image.end(), 0), BACK_BUFFER_BYTES);
}

// Every scene kept in tests/fixtures/scene/ through the frames the scene fuzz
// target draws: standing, a step forward, a turn, a step aside. Under the
// sanitizers any undefined arithmetic stops the test; in every build the fill
// keeps off row 0.
TEST_F(FoundScenes, EveryKeptSceneDrawsItsFramesInsideTheImage) {
  int scenes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(ZEBRANIUM_SOURCE_DIR) +
                                                               "/tests/fixtures/scene")) {
    SCOPED_TRACE(entry.path().string());
    std::fill(image.begin(), image.end(), 0);
    ASSERT_EQ(loadScene(model, entry.path().string().c_str(), -20), 0) << sceneLoadError;
    const SceneMotion moves[] = {
        {0.0f, 0.0f, 0.0f, 0, 0, 0},
        {0.0f, 0.0f, MOVE_STEP, 0, 0, 0},
        {0.0f, 0.0f, 0.0f, 0, 1, 0},
        {-MOVE_STEP, 0.0f, 0.0f, 0, 1, 0},
    };
    for (const SceneMotion& motion : moves) {
      if (motion.turnY != 0) {
        turnScene(model, AXIS_Y, motion.turnY);
      }
      transformVertices(model, motion);
      drawFaces(model);
    }
    EXPECT_EQ(std::count(image.begin(), image.begin() + 320, 0), 320);
    freeScene(model);
    ++scenes;
  }
  EXPECT_GE(scenes, 1);
}

} // namespace
