// SPDX-License-Identifier: GPL-2.0-or-later
// Whole frames of the face pass against the plain loops it stands for: the
// two must leave the same images along a flight through a scene.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/scene_file_bytes.h"
#include "geometry/scene_loader.h"
#include "geometry/triangle_fill.h"
#include "geometry/trig_tables.h"
#include "player/command_stream.h"
#include "player/face_pass.h"
#include "player/scene_motion.h"
#include "reference/plain_scene_loops.h"
#include "support/test_machine.h"

namespace {

using Image = std::vector<uint8_t>;

// A bumpy floor below the eye with rows of posts standing on it.
std::vector<uint8_t> terrain(int side) {
  // The fixed seed repeats the same floor on each run of a build. A post draws one random number,
  // for its depth, where a floor vertex draws two.
  std::mt19937 random(31);
  std::uniform_real_distribution<float> bump(-2.0f, 2.0f);
  std::vector<SceneFileVertex> vertices;
  std::vector<SceneFileFace> faces;
  for (int row = 0; row < side; ++row) {
    for (int column = 0; column < side; ++column) {
      // Screen y grows downwards, so 8 lies below the eye and -25 above it. With side 24, posts
      // stand in rows 3, 9, 15 and 21.
      const bool post = row % 6 == 3 && column % 4 == 1;
      vertices.push_back({static_cast<float>(column - side / 2) * 12.0f,
                          post ? -25.0f : 8.0f + bump(random),
                          12.0f + static_cast<float>(row) * 12.0f + bump(random)});
    }
  }
  for (int row = 0; row + 1 < side; ++row) {
    for (int column = 0; column + 1 < side; ++column) {
      // Vertices were pushed row by row, so the one behind a vertex lies side entries further on.
      // The 16-bit indices hold a side of up to 181; side 24 ends at 575.
      const int16_t nearLeft = static_cast<int16_t>(row * side + column);
      const int16_t farLeft = static_cast<int16_t>(nearLeft + side);
      // Both halves of a cell run clockwise seen from above: 0, 24, 25 and 0, 25, 1 for the first
      // cell of side 24.
      faces.push_back({nearLeft, farLeft, static_cast<int16_t>(farLeft + 1)});
      faces.push_back(
          {nearLeft, static_cast<int16_t>(farLeft + 1), static_cast<int16_t>(nearLeft + 1)});
    }
  }
  return sceneFileBytes(vertices, faces);
}

TEST(FrameEquivalence, FlightThroughATerrainDrawsThePlainFrames) {
  buildTrigTables(1);
  TempFolder folder;
  folder.write("terrain.bi2", terrain(24));
  // Two separate models, because a move changes the stored vertices for good.
  SceneModel fast{};
  SceneModel plain{};
  ASSERT_EQ(loadScene(fast, folder.file("terrain.bi2").c_str(), -20), 0) << sceneLoadError;
  ASSERT_EQ(loadScene(plain, folder.file("terrain.bi2").c_str(), -20), 0) << sceneLoadError;
  Image fastImage(BACK_BUFFER_BYTES, 0);
  Image plainImage(BACK_BUFFER_BYTES, 0);
  SceneMotion fastMotion{};
  SceneMotion plainMotion{};
  const std::string flight = "ssss444ss6666sss5s8ss33sdd1aaseessrr444444ssss";
  size_t paintedFrames = 0;
  for (size_t i = 0; i < flight.size(); ++i) {
    applyCommand(fast, fastMotion, flight[i]);
    applyCommand(plain, plainMotion, flight[i]);
    transformVertices(fast, fastMotion);
    transformVertices(plain, plainMotion);
    backBuffer = fastImage.data();
    drawFaces(fast);
    plainDrawFaces(plain, plainImage.data());
    ASSERT_EQ(fastImage, plainImage) << "frame " << i;
    // Images alone would miss two faces that swap places in the order without overlapping.
    ASSERT_TRUE(std::equal(fast.drawOrder, fast.drawOrder + fast.lastFace + 1, plain.drawOrder))
        << "frame " << i;
    // Two blank images would match as well, so more than 23 of the 46 frames must have fewer than
    // 32000 zero bytes.
    paintedFrames += std::count(fastImage.begin(), fastImage.end(), 0) < 32000 ? 1 : 0;
    // The vertices already hold this frame's move; left in the motion, it would be subtracted
    // again next frame. The turn fields carry over.
    fastMotion =
        SceneMotion{0.0f, 0.0f, 0.0f, fastMotion.turnX, fastMotion.turnY, fastMotion.turnZ};
    plainMotion = fastMotion;
  }
  EXPECT_GT(paintedFrames, flight.size() / 2);
  // The global still points into fastImage, which dies with this test.
  backBuffer = nullptr;
  freeScene(fast);
  freeScene(plain);
}

} // namespace
