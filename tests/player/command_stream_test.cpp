// SPDX-License-Identifier: GPL-2.0-or-later
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/trig_tables.h"
#include "player/command_stream.h"

namespace {

// Feeds single command codes to applyCommand() on a model of three vertices and checks the motion
// and the vertices. A move only stores an amount, which transformVertices() applies later, while a
// turn stores its angle and rotates the vertices at once; both return true, and idle codes return
// false. The fixture builds the trig tables the turns read and points the model at its own vector,
// so results are read straight from vertices.
class CommandStreamTest : public ::testing::Test {
protected:
  void SetUp() override {
    buildTrigTables(1);
    vertices = {{100, 0, 500, 0, 0, 0}, {0, 0, 500, 0, 0, 0}, {-30, 70, 250, 0, 0, 0}};
    // Both fields hold the last index, not a count: three vertices give 2, and -1 means no faces.
    model.lastVertex = static_cast<int16_t>(vertices.size() - 1);
    model.lastFace = -1;
    // Taken after the assignment above, which may move the storage; the vector must not grow
    // afterwards.
    model.vertices = vertices.data();
  }

  std::vector<SceneVertex> vertices;
  SceneModel model{};
  SceneMotion motion{0.0f, 0.0f, 0.0f, 0, 0, 0};
};

TEST_F(CommandStreamTest, IdleBytesAndTheMarkOnlyClearTheMoves) {
  // Capital 'S' is idle although 's' moves, and values outside the characters, such as -1, are
  // accepted too.
  const int32_t idle[] = {'2', '7', '9', '0', 'S', 'Q', '\n', '\r', 26, 0, 255, -1, 'q'};
  const std::vector<SceneVertex> before = vertices;
  for (int32_t command : idle) {
    // All fields start non-zero, so it shows that the moves are cleared and turnY is kept.
    motion = SceneMotion{1.0f, 2.0f, 3.0f, 4, 5, 6};
    EXPECT_FALSE(applyCommand(model, motion, command)) << command;
    EXPECT_EQ(motion.moveX, 0.0f) << command;
    EXPECT_EQ(motion.moveY, 0.0f) << command;
    EXPECT_EQ(motion.moveZ, 0.0f) << command;
    EXPECT_EQ(motion.turnY, 5) << command;
    for (size_t i = 0; i < vertices.size(); ++i) {
      EXPECT_EQ(vertices[i].x, before[i].x) << command;
      EXPECT_EQ(vertices[i].z, before[i].z) << command;
    }
  }
}

TEST_F(CommandStreamTest, MovesStoreTheirOwnFieldOnly) {
  const struct {
    int32_t command;
    float x, y, z;
  } moves[] = {{'s', 0, 0, 100}, {'x', 0, 0, -100}, {'a', -100, 0, 0},
               {'d', 100, 0, 0}, {'e', 0, 100, 0},  {'r', 0, -100, 0}};
  for (const auto& m : moves) {
    motion = SceneMotion{0.0f, 0.0f, 0.0f, 0, 0, 0};
    EXPECT_TRUE(applyCommand(model, motion, m.command)) << m.command;
    EXPECT_EQ(motion.moveX, m.x) << m.command;
    EXPECT_EQ(motion.moveY, m.y) << m.command;
    EXPECT_EQ(motion.moveZ, m.z) << m.command;
    EXPECT_EQ(vertices[0].x, 100.0f) << "a move waits for the vertex pass";
  }
  // The other two fields stay as they are.
  motion = SceneMotion{7.0f, 8.0f, 9.0f, 0, 0, 0};
  applyCommand(model, motion, 's');
  EXPECT_EQ(motion.moveX, 7.0f);
  EXPECT_EQ(motion.moveY, 8.0f);
}

TEST_F(CommandStreamTest, TurnsStoreTheirAngleAndRotateAtOnce) {
  // Angles are steps of 1/256 turn in a byte, so 255 is one step back. A turn about z leaves the
  // point ahead on its axis, hence 0, 0.
  const struct {
    int32_t command;
    uint8_t SceneMotion::*field;
    uint8_t angle;
    // Where the point straight ahead (0, 0, 500) goes.
    int dx, dy;
  } turns[] = {{'4', &SceneMotion::turnY, 1, +1, 0}, {'6', &SceneMotion::turnY, 255, -1, 0},
               {'5', &SceneMotion::turnX, 1, 0, +1}, {'8', &SceneMotion::turnX, 255, 0, -1},
               {'3', &SceneMotion::turnZ, 1, 0, 0},  {'1', &SceneMotion::turnZ, 255, 0, 0}};
  for (const auto& t : turns) {
    // Puts back the vertices that the previous row rotated.
    SetUp();
    motion = SceneMotion{0.0f, 0.0f, 0.0f, 0, 0, 0};
    EXPECT_TRUE(applyCommand(model, motion, t.command)) << t.command;
    EXPECT_EQ(motion.*(t.field), t.angle) << t.command;
    const SceneVertex& ahead = vertices[1];
    // One step moves the point by about 500 x 0.0245 = 12.3, far beyond the limit of 1; where 0 is
    // expected, both comparisons must be false.
    EXPECT_EQ(ahead.x > 1.0f, t.dx > 0) << t.command;
    EXPECT_EQ(ahead.x < -1.0f, t.dx < 0) << t.command;
    EXPECT_EQ(ahead.y > 1.0f, t.dy > 0) << t.command;
    EXPECT_EQ(ahead.y < -1.0f, t.dy < 0) << t.command;
  }
}

TEST_F(CommandStreamTest, TurnAboutZWorkedCase) {
  applyCommand(model, motion, '3');
  // With cosine 0.9997 and sine 0.0245, the point (100, 0) goes to (99.97, -2.45).
  EXPECT_NEAR(vertices[0].x, 99.97f, 0.005);
  EXPECT_NEAR(vertices[0].y, -2.45f, 0.005);
  EXPECT_EQ(vertices[0].z, 500.0f);
  // Each new coordinate comes from the old pair, rounded to float32 once.
  const double c = trigCos(1);
  const double s = trigSin(1);
  EXPECT_EQ(vertices[2].x, static_cast<float>(-30.0 * c + 70.0 * s));
  // Uses the old x of -30, giving about 70.715; taking the new x of about -28.27 instead would
  // give about 70.673.
  EXPECT_EQ(vertices[2].y, static_cast<float>(70.0 * c + 30.0 * s));
}

TEST_F(CommandStreamTest, TurnsAndMovesUndoEachOther) {
  const std::vector<SceneVertex> start = vertices;
  // Each pair starts from what the previous one left, so the tolerance also covers rounding
  // carried over.
  for (auto [forth, back] : {std::pair{'4', '6'}, {'5', '8'}, {'3', '1'}}) {
    EXPECT_TRUE(applyCommand(model, motion, forth));
    EXPECT_TRUE(applyCommand(model, motion, back));
    for (size_t i = 0; i < vertices.size(); ++i) {
      EXPECT_NEAR(vertices[i].x, start[i].x, 1e-3) << forth;
      EXPECT_NEAR(vertices[i].y, start[i].y, 1e-3) << forth;
      EXPECT_NEAR(vertices[i].z, start[i].z, 1e-3) << forth;
    }
  }
  // A full turn of 256 steps lands where it started, up to float32 rounding.
  for (int i = 0; i < 256; ++i) {
    applyCommand(model, motion, '4');
  }
  for (size_t i = 0; i < vertices.size(); ++i) {
    EXPECT_NEAR(vertices[i].x, start[i].x, 0.05) << i;
    EXPECT_NEAR(vertices[i].z, start[i].z, 0.05) << i;
    EXPECT_NEAR(vertices[i].y, start[i].y, 0.05) << i;
  }
  // Half a turn puts the point ahead behind the viewer.
  for (int i = 0; i < 128; ++i) {
    applyCommand(model, motion, '4');
  }
  // These 128 steps follow the full turn, which had brought the point back to z = 500.
  EXPECT_NEAR(vertices[1].z, -500.0f, 0.05);
}

TEST_F(CommandStreamTest, ForwardThenBackLeavesTheSceneInPlace) {
  EXPECT_TRUE(applyCommand(model, motion, 's'));
  transformVertices(model, motion);
  // The stored amount is subtracted: 500 - 100 = 400, and the -100 of 'x' later gives 500 again.
  EXPECT_EQ(vertices[0].z, 400.0f);
  applyCommand(model, motion, '2'); // idle between frames clears the move
  EXPECT_TRUE(applyCommand(model, motion, 'x'));
  transformVertices(model, motion);
  EXPECT_EQ(vertices[0].z, 500.0f);
}

} // namespace
