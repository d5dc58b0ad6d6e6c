// SPDX-License-Identifier: GPL-2.0-or-later
// The painter's order of the generated scene against a depth buffer: the
// check itself on small scenes where the answer is known, then the whole
// flight of the show, whose worst frame must stay within 20 pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "geometry/trig_tables.h"
#include "support/generated_assets.h"
#include "support/test_machine.h"
#include "tools/common/depth_check.h"
#include "tools/common/scene_file.h"

namespace {

constexpr int LIMIT = 20;

// Scene units (the show multiplies file units by 20).
MeshVertex at(float x, float y, float z) {
  return {x / 20.0f, y / 20.0f, z / 20.0f};
}

// A small square facing the viewer at depth nearZ, and behind it a large
// tilted triangle whose corners run from depth 50 at the top to 600 at the
// bottom: at the square it lies at depth 325, behind the square, but its
// summed corner depth is 700, so the show draws it after any square whose
// corners sum to more.
std::vector<uint8_t> squareBeforeSlope(float nearZ) {
  SceneMesh mesh;
  mesh.vertices = {at(-20, -20, nearZ), at(20, -20, nearZ), at(20, 20, nearZ), at(-20, 20, nearZ),
                   at(-300, -300, 50),  at(300, -300, 50),  at(0, 300, 600)};
  mesh.faces = {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}};
  return encodeScene(mesh);
}

struct Replay {
  DepthCheckReport report;
  std::vector<uint8_t> lastStage;
};

Replay check(const std::vector<uint8_t>& scene, const std::vector<uint8_t>& keys) {
  buildTrigTables(1);
  TempFolder folder;
  folder.write("scene.bi2", scene);
  Replay replay;
  replay.report =
      checkPaintersOrder(folder.file("scene.bi2"), keys, [&](const DepthCheckImages& images) {
        replay.lastStage.assign(images.stage, images.stage + 64000);
      });
  return replay;
}

TEST(DepthCheck, CountsTheNearSquareAFarSlopeIsPaintedOver) {
  // Corners summing to 750 are drawn before the slope's 700: the slope
  // covers the square although it lies behind it there.
  const Replay wrong = check(squareBeforeSlope(250), {});
  ASSERT_EQ(wrong.report.differing.size(), 1u);
  EXPECT_EQ(wrong.report.unfaithful, 0);
  int slope = 0;
  for (uint8_t p : wrong.lastStage)
    slope += p == 4 ? 1 : 0; // face 2 is drawn in colour 4
  EXPECT_GT(slope, 5000);
  // The square is 40 units at depth 250: about 22 by 15 pixels.
  EXPECT_GT(wrong.report.differing[0], 250);
  EXPECT_LT(wrong.report.differing[0], 450);

  // At depth 150 the square sums to 450 and is drawn last, as it should be.
  const Replay right = check(squareBeforeSlope(150), {});
  EXPECT_EQ(right.report.unfaithful, 0);
  EXPECT_EQ(right.report.differing[0], 0);
}

TEST(DepthCheck, ChecksEveryDrawnFrameOfTheFlight) {
  // Each "s" brings both faces 100 nearer, so their sums keep their order and
  // every frame is wrong; by the last one the slope's top corners are behind
  // the near plane, and the check must still clip them as the stage does.
  const Replay replay = check(squareBeforeSlope(250), {'0', 'q', 's', '0', 's'});
  ASSERT_EQ(replay.report.differing.size(), 3u) << "idle bytes and marks draw no frame";
  EXPECT_EQ(replay.report.unfaithful, 0);
  EXPECT_EQ(replay.report.framesOver(0), 3);
  // Nearer, the square grows on the screen.
  EXPECT_GT(replay.report.differing[2], replay.report.differing[1]);
  EXPECT_GT(replay.report.differing[1], replay.report.differing[0]);
  EXPECT_EQ(replay.report.worstFrame(), 2);
}

struct MaskCase {
  const char* name;
  std::vector<std::pair<int, int>> pixels;
  int counted;
};

class PatchPixels : public ::testing::TestWithParam<MaskCase> {};

TEST_P(PatchPixels, CountOnlyWhatLiesInTwoByTwoBlocks) {
  std::vector<uint8_t> differs(64000, 0);
  std::vector<uint8_t> counted(64000, 7);
  for (const auto& [x, y] : GetParam().pixels)
    differs[static_cast<size_t>(y * 320 + x)] = 1;
  EXPECT_EQ(countPatchPixels(differs.data(), counted.data()), GetParam().counted);
  int marked = 0;
  for (uint8_t c : counted) {
    ASSERT_LE(c, 1);
    marked += c;
  }
  EXPECT_EQ(marked, GetParam().counted);
}

std::vector<std::pair<int, int>> line(int x, int y, int dx, int dy, int n) {
  std::vector<std::pair<int, int>> out;
  for (int i = 0; i < n; ++i)
    out.emplace_back(x + dx * i, y + dy * i);
  return out;
}

std::vector<std::pair<int, int>> staircase(int x, int y, int n) {
  std::vector<std::pair<int, int>> out;
  for (int i = 0; i < n; ++i) {
    out.emplace_back(x + 2 * i, y + i);
    out.emplace_back(x + 2 * i + 1, y + i);
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Masks, PatchPixels,
    ::testing::Values(
        MaskCase{"nothing", {}, 0}, MaskCase{"rowOfPixels", line(10, 10, 1, 0, 50), 0},
        MaskCase{"column", line(10, 10, 0, 1, 50), 0},
        MaskCase{"stairOfASeam", staircase(10, 10, 30), 0},
        MaskCase{"block", {{5, 5}, {6, 5}, {5, 6}, {6, 6}}, 4},
        MaskCase{"blockInTheLastCorner", {{318, 198}, {319, 198}, {318, 199}, {319, 199}}, 4},
        MaskCase{"lShape", {{5, 5}, {6, 5}, {5, 6}, {6, 6}, {7, 5}, {8, 5}}, 4},
        MaskCase{"threeByThree",
                 {{5, 5}, {6, 5}, {7, 5}, {5, 6}, {6, 6}, {7, 6}, {5, 7}, {6, 7}, {7, 7}},
                 9}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(DepthCheck, TheShowsFlightPaintsNearOverFar) {
  buildTrigTables(1);
  const DepthCheckReport report =
      checkPaintersOrder(generatedFolder() + "/level01.bi2", generatedFile("keys.dat"));
  const int worst = report.worstFrame();
  std::printf("depth check: %zu frames, worst frame %d with %d pixels, %d frames over %d pixels\n",
              report.differing.size(), worst, report.worstPixels(), report.framesOver(LIMIT),
              LIMIT);
  RecordProperty("frames", std::to_string(report.differing.size()));
  RecordProperty("worstFrame", std::to_string(worst));
  RecordProperty("worstPixels", std::to_string(report.worstPixels()));
  RecordProperty("framesOver20", std::to_string(report.framesOver(LIMIT)));
  const int open = *std::max_element(report.uncovered.begin(), report.uncovered.end());
  std::printf("depth check: at most %d pixels in one frame that no face covers\n", open);
  EXPECT_EQ(report.unfaithful, 0) << "the check's own triangles are not the stage's";
  // Seams between pieces stay shut: the old frame never shows through more
  // than a few pixels of the near clip's rounding.
  EXPECT_LE(open, LIMIT);
  EXPECT_GT(report.differing.size(), 600u);
  EXPECT_EQ(report.framesOver(LIMIT), 0) << "worst frame " << worst;
  EXPECT_LE(report.worstPixels(), LIMIT);
}

// As the runner's --frames does, the picture folder is made, its parents
// too; a file in its way is refused by name.
TEST(DepthCheck, ThePictureFolderIsMadeWhenMissing) {
  TempFolder data;
  data.write("title6.dat", generatedFile("title6.dat"));
  // Backing off from a square before a slope: frames no face covers much of.
  data.write("keys.dat", std::vector<uint8_t>(40, 'x'));
  data.write("level01.bi2", squareBeforeSlope(250));
  const ProgramRun run =
      runProgramOfBuild("zebranium-depthcheck", {data.path(), data.file("new/pictures")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(std::filesystem::is_empty(data.file("new/pictures"))) << run.out;
  data.write("in-the-way", "x");
  const ProgramRun blocked =
      runProgramOfBuild("zebranium-depthcheck", {data.path(), data.file("in-the-way")});
  EXPECT_EQ(blocked.status, 1);
  EXPECT_NE(blocked.err.find(data.file("in-the-way") + ": "), std::string::npos) << blocked.err;
}

TEST(DepthCheck, InputsItCannotUseAreRefusedByName) {
  // One scene loads in the tool's decoder but not in the show's loader.
  std::vector<uint8_t> badCorner = squareBeforeSlope(250);
  badCorner[badCorner.size() - 1] = 0x7F;
  struct Case {
    const char* what;
    const char* file;
    std::vector<uint8_t> bytes;
    int status;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"empty scene", "level01.bi2", {}, 1, "level01.bi2: not a scene file"},
      {"scene cut short", "level01.bi2", {5, 0, 1, 2}, 1, "level01.bi2: not a scene file"},
      {"corner past the vertices", "level01.bi2", badCorner, 2, "level01.bi2: face 2 names vertex"},
      {"empty flight", "keys.dat", {}, 1, "keys.dat: an empty command stream"},
      {"short title", "title6.dat", std::vector<uint8_t>(500, 1), 1,
       "title6.dat: too short to be a title picture"},
  };
  for (const Case& k : cases) {
    TempFolder data;
    for (const char* name : {"title6.dat", "keys.dat", "level01.bi2"})
      data.write(name, generatedFile(name));
    data.write(k.file, k.bytes);
    const ProgramRun run = runProgramOfBuild("zebranium-depthcheck", {data.path()});
    EXPECT_EQ(run.status, k.status) << k.what << ": " << run.err;
    EXPECT_NE(run.err.find(data.file(k.says)), std::string::npos) << k.what << ": " << run.err;
  }
  TempFolder empty;
  const ProgramRun run = runProgramOfBuild("zebranium-depthcheck", {empty.path()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(empty.file("keys.dat: No such file or directory")), std::string::npos)
      << run.err;
}

} // namespace
