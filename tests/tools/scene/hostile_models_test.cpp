// SPDX-License-Identifier: GPL-2.0-or-later
// zebranium-scene takes an OBJ model as untrusted: faces of any corner count
// are kept whole, coordinates and indices that the file cannot hold are
// refused with their line, and no file the model names is opened.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "support/scene_checks.h"
#include "support/scene_conversion.h"
#include "support/test_machine.h"
#include "tools/common/scene_file.h"
#include "tools/scene/obj_reader.h"

namespace {

std::string fixture(const std::string& name) {
  return std::string(ZEBRANIUM_SOURCE_DIR) + "/tests/fixtures/model/" + name;
}

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

TEST(HostileModels, FaultsAreRefusedWithTheirLine) {
  struct Case {
    const char* file;
    const char* says;
  };
  const Case cases[] = {
      {"coordinate-1e39.obj", "line 1: coordinate \"1e39\" is past the range of a float"},
      {"coordinate-nan.obj", "line 2: coordinate \"nan\" is not a finite number"},
      {"coordinate-inf.obj", "line 3: coordinate \"-inf\" is not a finite number"},
      {"index-past-64-bits.obj", "line 4: a face names vertex 18446744073709551619 of 3"},
      {"index-zero.obj", "line 4: a face names vertex 0; vertices count from 1"},
      {"index-before-the-first.obj", "line 4: a face names vertex -4 of 3"},
      {"face-of-two-corners.obj", "line 4: a face needs three corners, this one has 2"},
  };
  for (const Case& k : cases) {
    TempFolder folder;
    const ProgramRun run =
        runProgramOfBuild("zebranium-scene", {fixture(k.file), folder.file("out.bi2")});
    EXPECT_EQ(run.status, 2) << k.file;
    EXPECT_NE(run.err.find(std::string(k.file) + ": " + k.says), std::string::npos) << run.err;
    EXPECT_FALSE(std::ifstream(folder.file("out.bi2")).good()) << k.file;
  }
}

TEST(HostileModels, ScalesAndCoordinatesPastWhatTheShowHoldsAreRefused) {
  TempFolder folder;
  folder.write("big.obj", std::string("v 1e38 0 -5\nv 1 0 -5\nv 0 1 -5\nf 1 2 3\n"));
  struct Case {
    std::vector<std::string> options;
    std::string model;
    std::string says;
  };
  const std::string disc = fixture("polygon-256.obj");
  const Case cases[] = {
      {{"--scale", "inf"}, disc, "--scale takes a finite number above 0, not \"inf\""},
      {{"--scale", "nan"}, disc, "--scale takes a finite number above 0, not \"nan\""},
      {{"--scale", "1e300"}, disc, "line 2: coordinate \"3.000000\" at scale 1e+300 is past"},
      // 1e38 is a float, but 20 times it, as the show loads it, is not.
      {{},
       folder.file("big.obj"),
       "line 1: coordinate \"1e38\" at scale 1 is past what the show's coordinates hold"},
  };
  for (const Case& k : cases) {
    std::vector<std::string> args = k.options;
    args.push_back(k.model);
    args.push_back(folder.file("out.bi2"));
    const ProgramRun run = runProgramOfBuild("zebranium-scene", args);
    EXPECT_EQ(run.status, 2) << k.says;
    EXPECT_NE(run.err.find(k.says), std::string::npos) << run.err;
    EXPECT_FALSE(std::ifstream(folder.file("out.bi2")).good()) << k.says;
  }
}

TEST(HostileModels, AFaceOfAnyCornerCountIsKeptWhole) {
  // Corner counts past what one byte holds, at it, and a common one: every
  // corner stays a vertex and the polygon becomes corners - 2 triangles,
  // all looking the same way, covering its whole disc.
  for (const int corners : {300, 256, 255}) {
    TempFolder folder;
    std::string obj;
    for (int i = 0; i < corners; ++i) {
      const double a = 2 * 3.14159265358979323846 * i / corners;
      obj +=
          "v " + std::to_string(3 * std::cos(a)) + " " + std::to_string(3 * std::sin(a)) + " -10\n";
    }
    obj += "f";
    for (int i = 1; i <= corners; ++i)
      obj += " " + std::to_string(i);
    obj += "\n";
    folder.write("gon.obj", obj);
    const ProgramRun run =
        runProgramOfBuild("zebranium-scene", {folder.file("gon.obj"), folder.file("out.bi2")});
    ASSERT_EQ(run.status, 0) << run.err;
    SceneMesh mesh;
    ASSERT_TRUE(decodeScene(readFileBytes(folder.file("out.bi2")), mesh));
    EXPECT_EQ(mesh.vertices.size(), static_cast<size_t>(corners));
    const FacingCheck check = checkFacings(mesh, 20);
    EXPECT_EQ(mesh.faces.size() - check.fillers, static_cast<size_t>(corners - 2)) << corners;
    EXPECT_TRUE(check.misplaced.empty());
    EXPECT_TRUE(check.withoutArea.empty());
    double area = 0;
    for (const auto& f : mesh.faces) {
      if (isFiller(f))
        continue;
      const Vec a = cornerOf(mesh, f[0], 1), b = cornerOf(mesh, f[1], 1),
                c = cornerOf(mesh, f[2], 1);
      area += length(cross(b - a, c - a)) / 2;
    }
    const double disc = corners * 9 * std::sin(2 * 3.14159265358979323846 / corners) / 2;
    EXPECT_NEAR(area, disc, 1e-3) << corners;
  }
  // The fixtures the fuzzing starts from say the same.
  for (const char* name : {"polygon-300.obj", "polygon-256.obj"}) {
    TempFolder folder;
    const ProgramRun run =
        runProgramOfBuild("zebranium-scene", {fixture(name), folder.file("out.bi2")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(std::string(name).substr(8, 3) + " vertices"), std::string::npos)
        << run.out;
  }
}

// One triangle given 60,000 times once took most of a minute to simplify:
// repeats are left out before anything else and said, whether they name the
// same vertices, other vertices at the same places, or start from another
// corner; a twin wound the other way shows the other side and stays.
TEST(HostileModels, RepeatedTrianglesAndFacesAreLeftOutAndSaid) {
  std::string obj = "v 0 0 -10\nv 1 0 -10\nv 0 1 -10\nv 1 1 -10\n"
                    "v 0 0 -10\nv 1 0 -10\n"                                     // 5, 6 repeat 1, 2
                    "v 3 0 -10\nv 4 0 -10\nv 4 1 -10\nv 3.5 2 -10\nv 3 1 -10\n"; // 7..11
  obj += "f 1 2 3\n";
  for (int i = 0; i < 999; ++i)
    obj += "f 1 2 3\n";                    // 999 repeats
  obj += "f 5 6 3\nf 2 3 1\nf 3 1 2\n";    // 3 more: other vertices, other corners
  obj += "f 1 3 2\n";                      // the back: kept
  obj += "f 7 8 9 10 11\nf 9 10 11 7 8\n"; // a pentagon again from another corner: 3
  obj += "f 2 4 3\n";                      // kept
  TempFolder folder;
  const ConvertedModel r = convertModel(folder, obj, {});
  ASSERT_EQ(r.run.status, 0) << r.run.err;
  EXPECT_NE(r.run.out.find("6 triangles; "), std::string::npos) << r.run.out;
  EXPECT_NE(r.run.out.find("0 without area and 1005 repeated left out"), std::string::npos)
      << r.run.out;
  EXPECT_EQ(r.mesh.faces.size() - checkFacings(r.mesh, 20).fillers, 6u);
}

// The steps the cutting of faces into triangles may take are bounded: a face
// that would take more is refused by its line, saying what to do.
TEST(HostileModels, AFacePastTheCuttingWorkLeftIsRefusedByItsLine) {
  std::string obj;
  for (int i = 0; i < 100; ++i) {
    const double a = 2 * 3.14159265358979323846 * i / 100, r = i % 2 == 0 ? 3 : 1;
    obj +=
        "v " + std::to_string(r * std::cos(a)) + " " + std::to_string(r * std::sin(a)) + " -10\n";
  }
  obj += "f 1 2 3\nf";
  for (int i = 1; i <= 100; ++i)
    obj += " " + std::to_string(i);
  obj += "\n";
  ObjModel model;
  std::string error;
  EXPECT_TRUE(readObjModel(obj, 1, false, model, error)) << error;
  EXPECT_EQ(model.triangles.size(), 1u + 98u);
  EXPECT_FALSE(readObjModel(obj, 1, false, model, error, 1000));
  EXPECT_EQ(error, "line 102: a face of 100 corners that winds over itself too often to be cut "
                   "into triangles in time; cut it into smaller faces in a modelling program");
}

// Faces are cut into the pieces the show draws whole, and each simplified
// mesh again: slivers to a corner far off (a model fuzzing found, once 85 s
// of cutting) and a ground vast against the pieces keep every simplification
// cutting into hundreds of thousands of pieces. The first converts, the
// second is refused once the cutting's work for one model is spent, naming
// the scale that gets it in.
TEST(HostileModels, FacesThatCutIntoPiecesWithoutEndAreBoundedInWork) {
  TempFolder folder;
  const ProgramRun slivers = runProgramOfBuild(
      "zebranium-scene", {"--flip-winding", "--heading", "37",
                          fixture("slivers-to-a-far-corner.obj"), folder.file("out.bi2")});
  ASSERT_EQ(slivers.status, 0) << slivers.err;
  EXPECT_NE(slivers.out.find("118 triangles simplified to "), std::string::npos) << slivers.out;
  SceneMesh mesh;
  ASSERT_TRUE(decodeScene(readFileBytes(folder.file("out.bi2")), mesh));
  const FacingCheck check = checkFacings(mesh, 20);
  EXPECT_TRUE(check.misplaced.empty());
  EXPECT_TRUE(check.withoutArea.empty());

  const std::string ground = "v -300 -2 -10\nv 300 -2 -10\nv 300 -2 -610\nv -300 -2 -610\n"
                             "f 1 2 3 4\n";
  const ConvertedModel vast =
      convertModel(folder, ground, {"--scale", "30"}, folder.file("vast.bi2"));
  EXPECT_EQ(vast.run.status, 2);
  EXPECT_NE(vast.run.err.find("simplified as far as the cutting's work for one model allows, "
                              "the model still needs "),
            std::string::npos)
      << vast.run.err;
  EXPECT_NE(vast.run.err.find("(no side past 80 file units); give a smaller --scale"),
            std::string::npos)
      << vast.run.err;
  EXPECT_FALSE(std::ifstream(folder.file("vast.bi2")).good());
  const ConvertedModel smaller =
      convertModel(folder, ground, {"--scale", "3"}, folder.file("vast.bi2"));
  EXPECT_EQ(smaller.run.status, 0) << smaller.run.err;
}

TEST(HostileModels, AFaceOfMoreTrianglesThanTheFileHoldsIsRefusedByName) {
  TempFolder folder;
  std::string obj = "v 0 0 -5\nv 1 0 -5\nv 0 1 -5\nf";
  for (int i = 0; i < 40000; ++i)
    obj += " " + std::to_string(i % 3 + 1);
  obj += "\n";
  folder.write("many.obj", obj);
  const ProgramRun run =
      runProgramOfBuild("zebranium-scene", {folder.file("many.obj"), folder.file("out.bi2")});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("line 4: a face of 40000 corners makes 39998 triangles; a scene file "
                         "holds at most 32767 faces"),
            std::string::npos)
      << run.err;
}

TEST(HostileModels, MaterialFilesAreNeverOpenedAndSaidOnceToBeIgnored) {
  // /dev/zero would never end, a FIFO never open: the model converts at once.
  TempFolder folder;
  ASSERT_EQ(mkfifo(folder.file("stone.mtl").c_str(), 0600), 0);
  folder.write("fifo.obj", std::string("mtllib stone.mtl\nmtllib stone.mtl\nusemtl rock\n"
                                       "v 0 0 -5\nv 1 0 -5\nv 0 1 -5\nf 1 2 3\n"));
  for (const std::string& model : {fixture("mtllib-dev-zero.obj"), folder.file("fifo.obj")}) {
    const ProgramRun run =
        runProgramOfBuild("zebranium-scene", {model, folder.file("out.bi2")}, folder.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(count(run.out, "materials ignored"), 1u) << run.out;
  }
  // Without materials, nothing is said.
  folder.write("plain.obj", std::string("v 0 0 -5\nv 1 0 -5\nv 0 1 -5\nf 1 2 3\n"));
  const ProgramRun plain =
      runProgramOfBuild("zebranium-scene", {folder.file("plain.obj"), folder.file("out.bi2")});
  EXPECT_EQ(count(plain.out, "materials"), 0u) << plain.out;
}

} // namespace
