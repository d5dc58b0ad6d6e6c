// SPDX-License-Identifier: GPL-2.0-or-later
#include <vector>

#include <gtest/gtest.h>

#include "player/scene_motion.h"

namespace {

// Lends its own vector to a SceneModel, so a test can run the vertex pass without a scene file.
// The model points into that vector: growing or copying a Scene would leave the pointer on the
// wrong storage, and freeScene has no business here.
struct Scene {
  std::vector<SceneVertex> vertices;
  SceneModel model{};

  explicit Scene(std::vector<SceneVertex> v) : vertices(std::move(v)) {
    // Index of the last vertex, not a count; -1 below likewise stands for no faces.
    model.lastVertex = static_cast<int16_t>(vertices.size() - 1);
    model.lastFace = -1;
    model.vertices = vertices.data();
  }
};

SceneVertex at(float x, float y, float z) {
  // Stale screen fields, so that the pass has to rewrite them.
  return SceneVertex{x, y, z, -9999.0f, -9999.0f, -9999.0f};
}

const SceneMotion STILL{0.0f, 0.0f, 0.0f, 0, 0, 0};

TEST(TransformVertices, ProjectsAndCentres) {
  // A point lands at x = 160 + 320 * x / (z + 320) and y = 100 + 200 * y / (z + 200). The second
  // vertex gives 160 + 32000 / 640 = 210 and 100 + 20000 / 520 = 138.4615.
  Scene scene({at(0, 0, 0), at(100, 100, 320), at(-40, 60, 0), at(10, -30, -150)});
  transformVertices(scene.model, STILL);
  const SceneVertex* v = scene.vertices.data();
  EXPECT_EQ(v[0].screenX, 160.0f);
  EXPECT_EQ(v[0].screenY, 100.0f);
  EXPECT_EQ(v[0].viewZ, 0.0f);
  EXPECT_EQ(v[1].screenX, 210.0f);
  EXPECT_NEAR(v[1].screenY, 138.4615f, 1e-4);
  EXPECT_EQ(v[1].viewZ, 320.0f);
  // At depth 0 both scales are 1.
  EXPECT_EQ(v[2].screenX, 120.0f);
  EXPECT_EQ(v[2].screenY, 160.0f);
  // Between -200 and the near plane: small divisors, 170 and 50.
  EXPECT_NEAR(v[3].screenX, 160.0f + 320.0f * 10 / 170, 1e-4);
  EXPECT_NEAR(v[3].screenY, 100.0f - 200.0f * 30 / 50, 1e-4);
  // Projection writes the view and screen fields only; the scene position stays as it was.
  EXPECT_EQ(v[1].x, 100.0f);
  EXPECT_EQ(v[1].z, 320.0f);
}

TEST(TransformVertices, GuardsAndUnprojectedDepths) {
  // Depths -200 and -320 would each make one divisor zero, so the pass views them one unit nearer.
  Scene scene({at(3, 2, -200), at(3, 2, -320), at(3, 2, -250), at(3, 2, -200.5f)});
  transformVertices(scene.model, STILL);
  const SceneVertex* v = scene.vertices.data();
  // -200 becomes -199 and is projected with divisors 121 and 1.
  EXPECT_EQ(v[0].viewZ, -199.0f);
  EXPECT_EQ(v[0].z, -200.0f);
  EXPECT_EQ(v[0].screenY, 200.0f * 2 + 100.0f);
  EXPECT_NEAR(v[0].screenX, 320.0f * 3 / 121 + 160.0f, 1e-4);
  // -320 becomes -319 and is still left unprojected.
  EXPECT_EQ(v[1].viewZ, -319.0f);
  EXPECT_EQ(v[1].z, -320.0f);
  EXPECT_EQ(v[1].screenX, 163.0f);
  EXPECT_EQ(v[1].screenY, 102.0f);
  // Below -200 there is no division: x and y are just added to the centre, 160 + 3 and 100 + 2.
  // The -200.5 shows that the limit is not taken on whole numbers.
  for (int i : {2, 3}) {
    EXPECT_EQ(v[i].viewZ, v[i].z) << i;
    EXPECT_EQ(v[i].screenX, 163.0f) << i;
    EXPECT_EQ(v[i].screenY, 102.0f) << i;
  }
}

TEST(TransformVertices, MovesAreSubtractedForGood) {
  Scene scene({at(10, 20, 500), at(-5, 0, 50)});
  const SceneMotion moves[] = {
      {0.0f, 0.0f, 100.0f, 0, 0, 0}, {-100.0f, 0.0f, 0.0f, 0, 0, 0}, {0.0f, 100.0f, 0.0f, 0, 0, 0}};
  transformVertices(scene.model, moves[0]);
  EXPECT_EQ(scene.vertices[0].z, 400.0f);
  EXPECT_EQ(scene.vertices[1].z, -50.0f);
  EXPECT_EQ(scene.vertices[0].viewZ, 400.0f);
  // Each pass starts from what the last one left, and a negative move raises the coordinate: 10 -
  // (-100) = 110.
  transformVertices(scene.model, moves[1]);
  EXPECT_EQ(scene.vertices[0].x, 110.0f);
  transformVertices(scene.model, moves[2]);
  EXPECT_EQ(scene.vertices[0].y, -80.0f);
  transformVertices(scene.model, STILL);
  EXPECT_EQ(scene.vertices[0].x, 110.0f);
  EXPECT_EQ(scene.vertices[0].y, -80.0f);
  EXPECT_EQ(scene.vertices[0].z, 400.0f);
  EXPECT_EQ(scene.vertices[1].x, 95.0f);
  // Depth -50 now: 320 * 95 / 270 + 160.
  EXPECT_NEAR(scene.vertices[1].screenX, 320.0f * 95 / 270 + 160.0f, 1e-4);
}

TEST(TransformVertices, ResultsAreStoredAsFloat32AfterEachStep) {
  // 200 * 1 / 3 rounded to float32, then 100 added and rounded again.
  Scene scene({at(1, 1, -197)});
  transformVertices(scene.model, STILL);
  // The rounding order shows in the last bit: 166.666... rounded once is about 166.666672, but
  // with 66.666... rounded first the sum falls midway between two floats and goes to 166.666656.
  const float projected = static_cast<float>(200.0 / 3.0);
  EXPECT_EQ(scene.vertices[0].screenY, static_cast<float>(static_cast<double>(projected) + 100.0));
}

} // namespace
