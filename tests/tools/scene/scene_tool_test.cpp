// SPDX-License-Identifier: GPL-2.0-or-later
// zebranium-scene: OBJ models become scene files the show's loader reads,
// wound for its cull, ordered for its shades, and flown through by the
// show's own motion code.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "geometry/scene_loader.h"
#include "geometry/triangle_fill.h"
#include "geometry/trig_tables.h"
#include "player/face_pass.h"
#include "player/scene_motion.h"
#include "support/scene_checks.h"
#include "support/test_machine.h"
#include "tools/scene/obj_scene.h"

namespace {

constexpr double SHOW_SCALE = 20; // the show loads scene files with scale -20

// A cube 4 units wide, 6 to 10 units ahead of a viewer that looks along -z.
const char* const CUBE_OBJ = R"(# cube
v -2 -2 -6
v  2 -2 -6
v  2  2 -6
v -2  2 -6
v -2 -2 -10
v  2 -2 -10
v  2  2 -10
v -2  2 -10
f 1 2 3 4
f 6 5 8 7
f 5 1 4 8
f 2 6 7 3
f 4 3 7 8
f 5 6 2 1
)";

// An L-shaped slab, half a unit deep, its two faces single concave hexagons
// that start at a corner from which a fan would cover the notch at the top
// right. 8 units ahead.
const char* const L_SLAB_OBJ = R"(# L
v -3 -3 -8
v  3 -3 -8
v  3  0 -8
v  0  0 -8
v  0  3 -8
v -3  3 -8
v -3 -3 -8.5
v  3 -3 -8.5
v  3  0 -8.5
v  0  0 -8.5
v  0  3 -8.5
v -3  3 -8.5
f 3 4 5 6 1 2
f 9 8 7 12 11 10
f 1 7 8 2
f 2 8 9 3
f 3 9 10 4
f 4 10 11 5
f 5 11 12 6
f 6 12 7 1
)";

struct Converted {
  int status = -1;
  std::string out, err;
  std::vector<uint8_t> bytes;
};

Converted convert(const TempFolder& folder, const std::string& obj,
                  const std::vector<std::string>& options = {}) {
  folder.write("model.obj", obj);
  std::vector<std::string> args = options;
  args.push_back(folder.file("model.obj"));
  args.push_back(folder.file("model.bi2"));
  const ProgramRun run = runProgramOfBuild("zebranium-scene", args);
  Converted c{run.status, run.out, run.err, {}};
  if (run.status == 0)
    c.bytes = readFileBytes(folder.file("model.bi2"));
  return c;
}

// One frame as the scene stage draws it, from the file as the show loads it.
class SceneFrame {
public:
  explicit SceneFrame(const std::string& path) {
    buildTrigTables(1);
    loaded = loadScene(model, path.c_str(), -20);
    backBuffer = pixels.data();
  }
  ~SceneFrame() {
    backBuffer = nullptr;
    freeScene(model);
  }
  void draw() {
    SceneMotion motion{};
    transformVertices(model, motion);
    drawFaces(model);
  }
  uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y * 320 + x)]; }

  SceneModel model{};
  uint8_t loaded = 1;
  std::vector<uint8_t> pixels = std::vector<uint8_t>(64000, 0);
};

TEST(SceneTool, CubeBecomesAFileTheLoaderReadsWithShadesByFacing) {
  TempFolder folder;
  const Converted c = convert(folder, CUBE_OBJ);
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_NE(c.out.find("8 vertices, 12 faces"), std::string::npos) << c.out;
  EXPECT_NE(c.out.find("bounds x -2..2 y -2..2 z -10..-6 in the model's units"), std::string::npos)
      << c.out;
  SceneMesh mesh;
  ASSERT_TRUE(decodeScene(c.bytes, mesh));
  EXPECT_EQ(c.bytes.size(), 4u + 12 * 8 + 6 * 12);
  const FacingCheck check = checkFacings(mesh, SHOW_SCALE);
  EXPECT_EQ(check.fillers, 0u);
  EXPECT_TRUE(check.withoutArea.empty());
  EXPECT_TRUE(check.unaligned.empty());
  EXPECT_TRUE(check.misplaced.empty()) << "face " << check.misplaced.front();

  SceneFrame frame(folder.file("model.bi2"));
  ASSERT_EQ(frame.loaded, 0) << sceneLoadError;
  EXPECT_EQ(frame.model.lastVertex, 7);
  EXPECT_EQ(frame.model.lastFace, 11);
}

TEST(SceneTool, FrontFacesAreWoundAsTheCullKeepsThem) {
  // From outside, every ray into the cube meets a drawn side; the show then
  // draws the near side (its faces looking along -z, shade 5 + 2) over the
  // whole square it covers. Flipped, the viewer sees the inside: at the
  // edge of the near square the inner side wall shows instead.
  struct Case {
    std::vector<std::string> options;
    bool outsideDrawn;
    uint8_t nearSquareEdge;
  };
  for (const Case& k : {Case{{}, true, 7}, Case{{"--flip-winding"}, false, 3}}) {
    TempFolder folder;
    const Converted c = convert(folder, CUBE_OBJ, k.options);
    ASSERT_EQ(c.status, 0) << c.err;
    SceneMesh mesh;
    ASSERT_TRUE(decodeScene(c.bytes, mesh));
    for (const Vec dir : {Vec{0.01, 0.02, 1}, Vec{0.2, -0.15, 1}, Vec{-0.18, 0.1, 1}}) {
      const RayProbe probe = castRay(mesh, {0, 0, 0}, dir, SHOW_SCALE);
      ASSERT_TRUE(probe.hit);
      EXPECT_EQ(probe.drawnSide, k.outsideDrawn) << "face " << probe.face;
    }
    EXPECT_TRUE(checkFacings(mesh, SHOW_SCALE).misplaced.empty());

    SceneFrame frame(folder.file("model.bi2"));
    ASSERT_EQ(frame.loaded, 0) << sceneLoadError;
    frame.draw();
    // Near side at depth 120: 320 * 40 / 440 = 29 columns each way; the far
    // side at depth 200 reaches 24.
    EXPECT_EQ(frame.at(160, 100), 7);
    EXPECT_EQ(frame.at(160 + 27, 100), k.nearSquareEdge) << k.options.size();
    EXPECT_EQ(frame.at(160 + 40, 100), 0);
  }
}

TEST(SceneTool, ConcaveFacesKeepTheirNotchOpen) {
  TempFolder folder;
  const Converted c = convert(folder, L_SLAB_OBJ);
  ASSERT_EQ(c.status, 0) << c.err;
  SceneMesh mesh;
  ASSERT_TRUE(decodeScene(c.bytes, mesh));
  // Two hexagons of four triangles each and six quads of two: 20 faces, four
  // each looking along +x, -y, +z and -z, two along -x and +y; rounds of six
  // up to the last face (looking along -z) take four fillers.
  const FacingCheck check = checkFacings(mesh, SHOW_SCALE);
  EXPECT_TRUE(check.misplaced.empty()) << "face " << check.misplaced.front();
  EXPECT_TRUE(check.unaligned.empty());
  EXPECT_TRUE(check.withoutArea.empty());
  EXPECT_EQ(mesh.faces.size() - check.fillers, 20u);
  EXPECT_EQ(mesh.faces.size(), 6u * 3 + 5 + 1);

  SceneFrame frame(folder.file("model.bi2"));
  ASSERT_EQ(frame.loaded, 0) << sceneLoadError;
  frame.draw();
  // Depth 160: one unit is 20 * 320 / 480 = 13.3 columns, 20 * 200 / 360 =
  // 11.1 rows; y grows downward, so the notch (OBJ x 0..3, y 0..3) is at the
  // top right. A fan from the first corner would cover its point (1, 1).
  EXPECT_EQ(frame.at(160 + 13, 100 - 11), 0) << "the notch is filled";
  EXPECT_EQ(frame.at(160 - 13, 100 - 11), 7);
  EXPECT_EQ(frame.at(160 + 13, 100 + 11), 7);
  EXPECT_EQ(frame.at(160 - 13, 100 + 11), 7);
}

TEST(SceneTool, AxesScaleAndUpAxisAsAsked) {
  struct Case {
    std::vector<std::string> options;
    MeshVertex first;
  };
  const std::vector<Case> cases = {
      {{}, {1, -2, -3}},
      {{"--up", "y"}, {1, -2, -3}},
      {{"--up", "z"}, {1, -3, 2}},
      {{"--scale", "2.5"}, {2.5f, -5, -7.5f}},
      {{"--up", "z", "--scale", "0.5"}, {0.5f, -1.5f, 1}},
  };
  for (const Case& k : cases) {
    TempFolder folder;
    const Converted c = convert(folder, "v 1 2 3\nv 4 2 3\nv 1 5 3\nf 1 2 3\n", k.options);
    ASSERT_EQ(c.status, 0) << c.err;
    SceneMesh mesh;
    ASSERT_TRUE(decodeScene(c.bytes, mesh));
    ASSERT_EQ(mesh.vertices.size(), 3u);
    EXPECT_EQ(mesh.vertices[0], k.first) << testing::PrintToString(k.options);
    EXPECT_TRUE(checkFacings(mesh, SHOW_SCALE).misplaced.empty());
  }
}

TEST(SceneTool, WhatIsNoModelAndOptionsOutOfPlaceAreRefused) {
  // A picture given in the model's place is named for what it is.
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  struct Case {
    std::string obj;
    std::vector<std::string> options;
    std::string says;
  };
  const std::vector<Case> cases = {
      {png,
       {},
       "model.obj: a PNG picture, not the text of a Wavefront OBJ model; give the "
       "model's .obj file"},
      {std::string("v 0 0 0\0v 1 0 0\n", 16), {}, "model.obj: binary data, not the text"},
      // Models of other formats: the command that makes an OBJ of them.
      {std::string("MM\x10\0\0\0\x02\0\x0a\0\0\0\x03\0\0\0", 16),
       {},
       "model.obj: a 3DS model, not the text of a Wavefront OBJ model; convert it first: "
       "assimp export "},
      {"ply\nformat ascii 1.0\n", {}, "model.obj: a PLY model, not the text"},
      {"solid cube\n facet normal 0 0 1\n", {}, "model.obj: an STL model, not the text"},
      {"newmtl red\nKd 1 0 0\n",
       {},
       "model.obj: a material library (.mtl), not a model: give the .obj file that names it"},
      {std::string(CUBE_OBJ),
       {"--data", "/tmp"},
       "--data only says where title5.dat is read for --preview; give --preview FILE.png too"},
      {std::string(CUBE_OBJ), {"--offset", "1,2"}, "--offset takes three finite numbers X,Y,Z"},
      {std::string(CUBE_OBJ), {"--offset", "1,2,nan"}, "--offset takes three finite numbers"},
      {std::string(CUBE_OBJ), {"--heading", "inf"}, "--heading takes a finite number"},
      {std::string(CUBE_OBJ), {"--eye-height", "high"}, "--eye-height takes a finite number"},
      {std::string(CUBE_OBJ),
       {"--offset", "1e38,0,0"},
       "--offset and --eye-height put a coordinate at"},
      {"v 0 0 0\nf 1 2 3\n", {}, "names vertex 2 of 1"},
      {"v 0 0 0\nv 1 0 0\n", {}, "no faces"},
      {std::string(CUBE_OBJ), {"--up", "x"}, "--up takes y or z"},
      {std::string(CUBE_OBJ), {"--scale", "-1"}, "--scale takes a finite number above 0"},
      {std::string(CUBE_OBJ), {"--mirror"}, "unknown option --mirror"},
  };
  for (const Case& k : cases) {
    TempFolder folder;
    const Converted c = convert(folder, k.obj, k.options);
    EXPECT_EQ(c.status, 2) << k.says;
    EXPECT_NE(c.err.find(k.says), std::string::npos) << c.err;
    EXPECT_FALSE(std::ifstream(folder.file("model.bi2")).good()) << k.says;
  }
  // Where the bytes leave the kind open, the name tells it; text read as OBJ
  // is tried first, so a misnamed OBJ converts.
  const std::vector<std::array<std::string, 3>> named = {
      {"ship.3ds", std::string("MM\x10\0\0\0\x02\0\x0a\0\0\0", 12),
       "ship.3ds: binary data, named as a 3DS model, not the text of a Wavefront OBJ model; "
       "convert it first: assimp export "},
      {"plane.FBX", "; FBX 7.4.0 project file\nFBXHeaderExtension:  {\n",
       "plane.FBX: an FBX model, not the text"},
      {"plane.fbx", "Objects:  {\n}\n",
       "plane.fbx: no faces to make a scene of; named as an FBX model: convert it first: "
       "assimp export "},
      {"cube.stl", std::string(CUBE_OBJ), ""},
  };
  for (const auto& [name, bytes, says] : named) {
    TempFolder folder;
    folder.write(name, bytes);
    const ProgramRun run =
        runProgramOfBuild("zebranium-scene", {folder.file(name), folder.file("model.bi2")});
    EXPECT_EQ(run.status, says.empty() ? 0 : 2) << name << ": " << run.err;
    EXPECT_NE(run.err.find(says), std::string::npos) << run.err;
    if (!says.empty()) {
      EXPECT_NE(run.err.find(folder.file(name.substr(0, name.find('.')) + ".obj")),
                std::string::npos)
          << run.err;
    }
  }
  const ProgramRun missing =
      runProgramOfBuild("zebranium-scene", {"/nonexistent/model.obj", "/tmp/never.bi2"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("/nonexistent/model.obj"), std::string::npos) << missing.err;
}

TEST(SceneTool, ScenesPassTheReplayOfAFlightPastThem) {
  // Two moves forward, a quarter turn left and back, one move back: at five
  // times their size the models start 600 and 800 ahead, so the viewer stays
  // 400 and 600 clear of them.
  std::vector<uint8_t> keys = {'s', '0', 's'};
  for (int i = 0; i < 64; ++i)
    keys.push_back('4');
  for (int i = 0; i < 64; ++i)
    keys.push_back('6');
  keys.push_back('x');
  struct Case {
    const char* obj;
    double closest;
  };
  for (const Case& k : {Case{CUBE_OBJ, 400}, Case{L_SLAB_OBJ, 600}}) {
    TempFolder folder;
    const Converted c = convert(folder, k.obj, {"--scale", "5"});
    ASSERT_EQ(c.status, 0) << c.err;
    SceneMesh mesh;
    ASSERT_TRUE(decodeScene(c.bytes, mesh));
    SceneFrame frame(folder.file("model.bi2"));
    ASSERT_EQ(frame.loaded, 0) << sceneLoadError;
    const ReplayFigures figures = replayFlight(frame.model, keys);
    EXPECT_EQ(figures.frames, 1 + 2 + 128 + 1);
    EXPECT_GT(figures.closest, 300.0);
    EXPECT_NEAR(figures.closest, k.closest, 1.0);
    EXPECT_LE(figures.longestNearRun, 3);
    // Net one move forward.
    const MeshVertex& v = mesh.vertices[0];
    EXPECT_NEAR(frame.model.vertices[0].x, v.x * SHOW_SCALE, 0.5);
    EXPECT_NEAR(frame.model.vertices[0].y, v.y * SHOW_SCALE, 0.5);
    EXPECT_NEAR(frame.model.vertices[0].z, v.z * SHOW_SCALE - 100, 0.5);
  }
}

} // namespace
