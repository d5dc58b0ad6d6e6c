// SPDX-License-Identifier: GPL-2.0-or-later
// The flight recorder's idea of each command against the show's own motion
// code: a right angle of turn bytes or a run of moves, replayed on a small
// scene, must put every vertex where the recorded pose says it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "geometry/scene_loader.h"
#include "geometry/trig_tables.h"
#include "player/command_stream.h"
#include "player/scene_motion.h"
#include "support/test_machine.h"
#include "tools/common/flight_recorder.h"
#include "tools/common/scene_file.h"

namespace {

struct Case {
  const char* name;
  std::string commands; // turns as whole right angles, moves one byte each
};

const GridVector POINTS[] = {{300, -200, 900}, {-700, 400, 100}, {50, 50, -1200}, {0, 0, 0}};

// Turns as right angles, "0" a pause, "~" makes the next turn a corkscrew over
// three moves of the command after it ("~3s": a roll while flying forward).
void record(FlightRecorder& fr, const std::string& commands) {
  for (size_t i = 0; i < commands.size(); ++i) {
    const char c = commands[i];
    if (c == '~') {
      fr.turnWhileMoving(commands[i + 1], commands[i + 2], 3);
      i += 2;
    } else if (std::string("465813").find(c) != std::string::npos)
      fr.quarterTurn(c);
    else if (c == '0')
      fr.pause(1);
    else
      fr.move(c, 1);
  }
}

class RecorderAgainstShow : public ::testing::TestWithParam<Case> {};

TEST_P(RecorderAgainstShow, PoseMatchesTheReplayedScene) {
  buildTrigTables(1);
  SceneMesh mesh;
  for (const GridVector& p : POINTS)
    mesh.vertices.push_back({static_cast<float>(p.x) / 20.0f, static_cast<float>(p.y) / 20.0f,
                             static_cast<float>(p.z) / 20.0f});
  mesh.faces.push_back({0, 1, 2});
  TempFolder folder;
  folder.write("scene.bi2", encodeScene(mesh));
  SceneModel model{};
  ASSERT_EQ(loadScene(model, folder.file("scene.bi2").c_str(), -20), 0) << sceneLoadError;

  FlightRecorder fr;
  record(fr, GetParam().commands);
  SceneMotion motion{};
  for (uint8_t b : fr.bytes()) {
    if (applyCommand(model, motion, b)) {
      transformVertices(model, motion);
      motion.moveX = motion.moveY = motion.moveZ = 0.0f;
    }
  }
  for (size_t i = 0; i < std::size(POINTS); ++i) {
    const GridVector want = viewOf(fr.pose(), POINTS[i]);
    EXPECT_NEAR(model.vertices[i].x, want.x, 0.5) << GetParam().name << " vertex " << i;
    EXPECT_NEAR(model.vertices[i].y, want.y, 0.5) << GetParam().name << " vertex " << i;
    EXPECT_NEAR(model.vertices[i].z, want.z, 0.5) << GetParam().name << " vertex " << i;
  }
  freeScene(model);
}

INSTANTIATE_TEST_SUITE_P(
    EachCommand, RecorderAgainstShow,
    ::testing::Values(Case{"forward", "sss"}, Case{"back", "x"}, Case{"left", "aa"},
                      Case{"right", "d"}, Case{"down", "e"}, Case{"up", "rr"},
                      Case{"turnLeft", "4"}, Case{"turnRight", "6"}, Case{"pitchUp", "5"},
                      Case{"pitchDown", "8"}, Case{"rollLeft", "3"}, Case{"rollRight", "1"},
                      Case{"turnThenMove", "6ss8s0d3e"}, Case{"fullCircle", "4444s"},
                      Case{"corkscrewForward", "~3s~3ss"}, Case{"pitchWhileSliding", "~5d8a"},
                      Case{"yawWhileRising", "~6r~6e"}, Case{"corkscrewAfterTurn", "5~1s6"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(FlightRecorder, GlideEasesInAndOutAndTravelsItsSteps) {
  FlightRecorder fr;
  fr.glide(20, 4);
  const auto& bytes = fr.bytes();
  int moves = 0;
  for (uint8_t b : bytes)
    moves += b == 's' ? 1 : 0;
  EXPECT_EQ(moves, 20);
  EXPECT_EQ(fr.pose().position, (GridVector{0, 0, 2000}));
  // Slow at both ends: idle bytes before the second move and after the last but one.
  EXPECT_EQ(bytes.front(), 's');
  EXPECT_EQ(bytes[1], FLIGHT_IDLE_BYTE);
  EXPECT_EQ(bytes.back(), 's');
  EXPECT_EQ(bytes[bytes.size() - 2], FLIGHT_IDLE_BYTE);
  // Full speed in the middle: two moves in a row.
  EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("sss"), std::string::npos);
}

TEST(FlightRecorder, RefusesBytesThatAreNotItsCommands) {
  FlightRecorder fr;
  EXPECT_THROW(fr.move('q', 1), std::invalid_argument);
  EXPECT_THROW(fr.quarterTurn('2'), std::invalid_argument);
  // A yaw swings the forward move round, so it cannot be spread over one.
  EXPECT_THROW(fr.turnWhileMoving('4', 's', 8), std::invalid_argument);
  EXPECT_THROW(fr.turnWhileMoving('3', 's', 0), std::invalid_argument);
  EXPECT_TRUE(fr.bytes().empty());
}

TEST(FlightRecorder, CorkscrewSpreadsOneRightAngleOverItsMoves) {
  FlightRecorder fr;
  fr.turnWhileMoving('3', 's', 10);
  const auto& bytes = fr.bytes();
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 's'), 10);
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '3'), FLIGHT_QUARTER_TURN);
  EXPECT_EQ(bytes.front(), 's');
  // No long run of turn bytes: at most seven between two moves.
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_EQ(text.find("33333333"), std::string::npos);
  EXPECT_EQ(fr.path().size(), 11u);
  EXPECT_EQ(fr.pose().position, (GridVector{0, 0, 1000}));
  EXPECT_EQ(fr.pose().right, (GridVector{0, 1, 0}));
}

} // namespace
