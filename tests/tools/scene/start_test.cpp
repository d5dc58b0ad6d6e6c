// SPDX-License-Identifier: GPL-2.0-or-later
// zebranium-scene's start: the model placed against the viewer by --offset,
// --eye-height and --heading; warnings, each with the option that mends it,
// when the start lies inside closed parts or the first frame shows no face;
// a hint when a model seems made with another up axis; and --preview, the
// first frame as the runner shows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc/fnv1a.h"
#include "support/generated_assets.h"
#include "support/scene_conversion.h"
#include "support/test_machine.h"
#include "tools/common/scene_file.h"
#include "tools/picture/picture_input.h"

namespace {

// A box 2 wide, deep and high standing on the floor (y 0) round the
// origin, wound outward.
const char* const BOX_OBJ = R"(v -1 0 -1
v 1 0 -1
v 1 2 -1
v -1 2 -1
v -1 0 1
v 1 0 1
v 1 2 1
v -1 2 1
f 1 4 3 2
f 5 6 7 8
f 1 5 8 4
f 2 3 7 6
f 4 8 7 3
f 1 2 6 5
)";

// A floor 10 wide at height `level`, seen from above.
std::string floorObj(double level, double x = 0) {
  char text[200];
  std::snprintf(text, sizeof text, "v %g %g 5\nv %g %g 5\nv %g %g -5\nv %g %g -5\nf 1 2 3 4\n",
                x - 5, level, x + 5, level, x + 5, level, x - 5, level);
  return text;
}

// A terrain 60 by 60 made with z up: heights of one wave, 1 unit high.
std::string terrainObj(bool zUp) {
  std::string obj;
  char line[96];
  for (int a = 0; a <= 30; ++a)
    for (int b = 0; b <= 30; ++b) {
      const double x = 2 * b - 30, y = 2 * a - 30, h = std::sin(x / 5) * std::cos(y / 7);
      if (zUp)
        std::snprintf(line, sizeof line, "v %g %g %g\n", x, y, h);
      else
        std::snprintf(line, sizeof line, "v %g %g %g\n", x, h, -y);
      obj += line;
    }
  for (int a = 0; a < 30; ++a)
    for (int b = 0; b < 30; ++b) {
      const int i = a * 31 + b + 1;
      obj += "f " + std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + 32) +
             " " + std::to_string(i + 31) + "\n";
    }
  return obj;
}

// The --offset a warning proposes, split into the arguments that give it.
std::vector<std::string> proposedOffset(const std::string& err) {
  const size_t end = err.find(" puts the whole model ahead");
  const size_t start = err.rfind("--offset ", end);
  if (end == std::string::npos || start == std::string::npos)
    return {};
  return {"--offset", err.substr(start + 9, end - start - 9)};
}

TEST(SceneStart, OffsetEyeHeightAndHeadingPlaceTheModelAgainstTheViewer) {
  struct Case {
    const char* name;
    std::string obj;
    std::vector<std::string> options;
    MeshVertex first; // the file's first vertex: x right, y down, z ahead
    std::string says;
  };
  const std::string triangle = "v 1 2 3\nv 4 2 3\nv 1 5 3\nf 1 2 3\n";
  const std::vector<Case> cases = {
      {"offset", triangle, {"--offset", "1,2,3"}, {2, -4, -6}, "the eye at (-1, -2, -3)"},
      {"offset, z up",
       triangle,
       {"--up", "z", "--offset", "1,2,3"},
       {2, -6, 4},
       "the eye at (-1, -2, -3) of the model, looking along +y"},
      {"offset scaled", triangle, {"--scale", "2", "--offset", "1,0,0"}, {4, -4, -6}, ""},
      // Facing +x, what was behind (+z) lies to the right, what was to the
      // right lies ahead.
      {"heading", triangle, {"--heading", "90"}, {3, -2, 1}, "turned 90 degrees to the right"},
      {"heading round", triangle, {"--heading", "-270"}, {3, -2, 1}, ""},
      {"eye over a floor under it",
       floorObj(-1),
       {"--eye-height", "1.5"},
       {-5, 1.5f, -5},
       "the eye at (0, 0.5, 0) of the model, 1.5 above the face straight under (or over) it "
       "at y -1"},
      {"eye under a floor over it", floorObj(2), {"--eye-height", "1.5"}, {-5, 1.5f, -5}, ""},
      {"no floor on the eye's line: the lowest point",
       floorObj(-3, 20),
       {"--eye-height", "1"},
       {15, 1, -5},
       "1 above the model's lowest point at y -3"},
      {"eye height and offset",
       floorObj(0),
       {"--offset", "0,7,-2", "--eye-height", "2"},
       {-5, 2, -3},
       ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TempFolder folder;
    const ConvertedModel c = convertModel(folder, k.obj, k.options);
    ASSERT_EQ(c.run.status, 0) << c.run.err;
    ASSERT_FALSE(c.mesh.vertices.empty());
    const MeshVertex& v = c.mesh.vertices[0];
    EXPECT_NEAR(v.x, k.first.x, 1e-5);
    EXPECT_NEAR(v.y, k.first.y, 1e-5);
    EXPECT_NEAR(v.z, k.first.z, 1e-5);
    EXPECT_NE(c.run.out.find(k.says), std::string::npos) << c.run.out;
  }
}

TEST(SceneStart, AStartInsideABoxWarnsWithAnOffsetThatClearsIt) {
  // At scale 1000 the box is 2000 file units wide round the eye on its
  // floor: the show would draw nothing at all.
  for (const char* heading : {"0", "90"}) {
    SCOPED_TRACE(heading);
    TempFolder folder;
    const std::vector<std::string> base = {"--scale", "1000", "--heading", heading};
    const ConvertedModel inside = convertModel(folder, BOX_OBJ, base);
    ASSERT_EQ(inside.run.status, 0) << inside.run.err;
    EXPECT_NE(inside.run.err.find("warning: the start lies inside the model's closed parts"),
              std::string::npos)
        << inside.run.err;
    const std::vector<std::string> offset = proposedOffset(inside.run.err);
    ASSERT_EQ(offset.size(), 2u) << inside.run.err;

    std::vector<std::string> moved = base;
    moved.insert(moved.end(), offset.begin(), offset.end());
    moved.insert(moved.end(), {"--preview", folder.file("first.png"), "--data", generatedFolder()});
    const ConvertedModel outside = convertModel(folder, BOX_OBJ, moved);
    ASSERT_EQ(outside.run.status, 0) << outside.run.err;
    EXPECT_EQ(outside.run.err.find("warning"), std::string::npos) << outside.run.err;
    // The whole box ahead: its front in the middle of the picture, the
    // floor line at the eye's height, nothing drawn below it.
    struct Rows : PictureRowSink {
      std::vector<uint8_t> indices;
      void begin(const SourcePicture&) override {}
      void pixels(int, int, int, int count, const uint8_t*, const uint8_t* row) override {
        indices.insert(indices.end(), row, row + count);
      }
    } rows;
    SourcePicture picture;
    std::string error;
    ASSERT_TRUE(readPicture(folder.file("first.png"), PictureLimits{}, rows, picture, error))
        << error;
    ASSERT_EQ(rows.indices.size(), 64000u);
    EXPECT_NE(rows.indices[50 * 320 + 160], 0);
    EXPECT_EQ(rows.indices[150 * 320 + 160], 0);
  }

  // Seen from inside on purpose, and standing outside: no warning.
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--scale", "1000", "--flip-winding", "--eye-height", "1"},
        std::vector<std::string>{"--offset", "0,0,-4"}}) {
    TempFolder folder;
    const ConvertedModel c = convertModel(folder, BOX_OBJ, options);
    ASSERT_EQ(c.run.status, 0) << c.run.err;
    EXPECT_EQ(c.run.err.find("warning"), std::string::npos) << c.run.err;
  }
}

TEST(SceneStart, AFirstFrameWithoutAFaceWarnsWithTheOptionThatShowsOne) {
  struct Case {
    const char* name;
    std::string obj;
    std::vector<std::string> options;
    std::string says;
    std::vector<std::string> mended;
  };
  const std::vector<Case> cases = {
      {"behind the viewer",
       BOX_OBJ,
       {"--offset", "0,0,10"},
       "warning: the first frame shows no face: the model lies behind the viewer; --heading 180 "
       "turns the viewer round",
       {"--offset", "0,0,10", "--heading", "180"}},
      {"too small to see",
       BOX_OBJ,
       {"--offset", "0,-1,-100", "--scale", "0.01"},
       "the model is too small to cover a pixel from here; give a larger --scale",
       {"--offset", "0,-1,-100", "--scale", "1"}},
      // The start stands in the box, the eye 16 behind it outside it, but
      // the faces toward the eye lie within the near plane.
      {"a box round the start nearer than the show draws",
       "v -10 -10 10\nv 10 -10 10\nv 10 10 10\nv -10 10 10\n"
       "v -10 -10 -10\nv 10 -10 -10\nv 10 10 -10\nv -10 10 -10\n"
       "f 1 2 3 4\nf 6 5 8 7\nf 5 1 4 8\nf 2 6 7 3\nf 4 3 7 8\nf 5 6 2 1\n",
       {},
       "warning: the first frame shows no face: the model's faces toward the viewer stand nearer "
       "than the show draws (it cuts away what lies within 11 file units of its eye, 16 behind "
       "the start); --offset 0,0,-40 puts the whole model ahead of the viewer",
       {"--offset", "0,0,-40"}},
      {"a floor seen from below",
       floorObj(1),
       {},
       "warning: the first frame shows no face: no face in view is turned toward the viewer; "
       "--heading, --offset or --eye-height places the start elsewhere",
       {"--eye-height", "1"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TempFolder folder;
    const ConvertedModel bad = convertModel(folder, k.obj, k.options);
    ASSERT_EQ(bad.run.status, 0) << bad.run.err;
    EXPECT_NE(bad.run.err.find(k.says), std::string::npos) << bad.run.err;
    EXPECT_EQ(bad.run.err.find("inside the model's closed parts"), std::string::npos);
    const ConvertedModel good = convertModel(folder, k.obj, k.mended);
    ASSERT_EQ(good.run.status, 0) << good.run.err;
    EXPECT_EQ(good.run.err.find("warning"), std::string::npos) << good.run.err;
  }
}

// Blocks of a town standing on a ground plate, made with z up (or y up):
// the walls hold most of the area, the plate and the blocks' feet most
// corners on the lowest level.
std::string townObj(bool zUp) {
  std::string obj;
  int n = 0;
  auto vertex = [&](double x, double y, double h) {
    char line[80];
    if (zUp)
      std::snprintf(line, sizeof line, "v %g %g %g\n", x, y, h);
    else
      std::snprintf(line, sizeof line, "v %g %g %g\n", x, h, -y);
    obj += line;
    ++n;
  };
  for (const auto& [x, y] : {std::pair{-40.0, -40.0}, {40.0, -40.0}, {40.0, 40.0}, {-40.0, 40.0}})
    vertex(x, y, 0);
  obj += "f 1 2 3 4\n";
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) {
      const double x = -35 + 12 * i, y = -35 + 12 * j, h = 6 + (i * 7 + j * 3) % 11;
      const int b = n + 1;
      for (const double level : {0.0, h}) {
        vertex(x, y, level);
        vertex(x + 6, y, level);
        vertex(x + 6, y + 6, level);
        vertex(x, y + 6, level);
      }
      for (const auto& f :
           {std::array{0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}, {4, 5, 6, 7}})
        obj += "f " + std::to_string(b + f[0]) + " " + std::to_string(b + f[1]) + " " +
               std::to_string(b + f[2]) + " " + std::to_string(b + f[3]) + "\n";
    }
  return obj;
}

TEST(SceneStart, AModelMadeWithAnotherUpAxisGetsAHint) {
  struct Case {
    const char* name;
    std::string obj;
    std::vector<std::string> options;
    std::string hint; // "" for none
  };
  const std::string giveZ = "made with z up would: if it lies on its side in the show, give --up z";
  const std::string leaveZ =
      "made with y up would: if it lies on its side in the show, leave out --up z";
  const std::vector<Case> cases = {
      {"z-up terrain read y-up",
       terrainObj(true),
       {},
       "the model is flattest along z with most of its area facing along it, as a terrain " +
           giveZ},
      {"z-up terrain read z-up", terrainObj(true), {"--up", "z"}, ""},
      {"y-up terrain read z-up",
       terrainObj(false),
       {"--up", "z"},
       "the model is flattest along y with most of its area facing along it, as a terrain " +
           leaveZ},
      {"y-up terrain read y-up", terrainObj(false), {}, ""},
      {"z-up town read y-up",
       townObj(true),
       {},
       "the model stands on a ground across z, as a town " + giveZ},
      {"z-up town read z-up", townObj(true), {"--up", "z"}, ""},
      {"y-up town read z-up",
       townObj(false),
       {"--up", "z"},
       "the model stands on a ground across y, as a town " + leaveZ},
      {"y-up town read y-up", townObj(false), {}, ""},
      // A box could stand either way: no hint.
      {"a box", BOX_OBJ, {"--offset", "0,0,-4"}, ""},
      {"a box read z-up", BOX_OBJ, {"--up", "z", "--offset", "0,4,0"}, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TempFolder folder;
    const ConvertedModel c = convertModel(folder, k.obj, k.options);
    ASSERT_EQ(c.run.status, 0) << c.run.err;
    if (k.hint.empty())
      EXPECT_EQ(c.run.out.find("hint: the model"), std::string::npos) << c.run.out;
    else
      EXPECT_NE(c.run.out.find("hint: " + k.hint + "\n"), std::string::npos) << c.run.out;
  }
}

// The preview's pixels and palette.
struct Preview {
  std::vector<uint8_t> indices;
  std::vector<uint8_t> palette; // 8 bits a component
};

Preview readPreview(const std::string& path) {
  struct Rows : PictureRowSink {
    std::vector<uint8_t> indices;
    void begin(const SourcePicture&) override {}
    void pixels(int, int, int, int count, const uint8_t*, const uint8_t* row) override {
      if (row)
        indices.insert(indices.end(), row, row + count);
    }
  } rows;
  SourcePicture picture;
  std::string error;
  Preview p;
  if (!readPicture(path, PictureLimits{}, rows, picture, error) || !picture.indexed ||
      picture.width != 320 || picture.height != 200)
    return p;
  p.indices = rows.indices;
  for (const auto& rgb : picture.palette)
    p.palette.insert(p.palette.end(), rgb.begin(), rgb.end());
  return p;
}

// The screen and DAC hashes of the trace line at the scene's first wait:
// the first line after the sprite sequence's closing sleep.
bool firstSceneFrame(const std::string& trace, std::string& screen, std::string& dac) {
  std::istringstream lines(trace);
  std::string line;
  bool slept = false;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string time, kind, amount, mode;
    words >> time >> kind >> amount >> mode >> screen >> dac;
    if (slept)
      return kind == "delay" && amount == "60" && mode == "13";
    slept = kind == "sleep";
  }
  return false;
}

TEST(SceneStart, ThePreviewIsTheRunnersFirstSceneFrame) {
  // A sphere of all six shades in front, a floor under the eye, a box to
  // the right: from the start, and turned and raised.
  std::string obj = floorObj(-1);
  const int base = 4;
  for (int i = 0; i <= 12; ++i)
    for (int j = 0; j < 16; ++j) {
      const double th = 3.14159265358979 * i / 12, ph = 2 * 3.14159265358979 * j / 16;
      char line[96];
      std::snprintf(line, sizeof line, "v %g %g %g\n", 1.5 * std::sin(th) * std::cos(ph),
                    1.5 * std::cos(th), -8 + 1.5 * std::sin(th) * std::sin(ph));
      obj += line;
    }
  for (int i = 0; i < 12; ++i)
    for (int j = 0; j < 16; ++j) {
      const int a = base + i * 16 + j + 1, b = base + i * 16 + (j + 1) % 16 + 1;
      obj += "f " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(b + 16) +
             " " + std::to_string(a + 16) + "\n";
    }
  struct Case {
    const char* name;
    std::vector<std::string> options;
  };
  for (const Case& k : {Case{"from the start", {}},
                        Case{"turned and raised", {"--heading", "20", "--eye-height", "2.5"}}}) {
    SCOPED_TRACE(k.name);
    TempFolder data;
    for (const auto& entry : std::filesystem::directory_iterator(generatedFolder()))
      std::filesystem::copy_file(entry.path(), data.file(entry.path().filename().string()));
    data.write("keys.dat", std::string("sqqq"));
    TempFolder work;
    std::vector<std::string> options = k.options;
    options.insert(options.end(), {"--preview", work.file("first.png")});
    // Without --data: title5.dat beside the scene it writes.
    const ConvertedModel c = convertModel(work, obj, options, data.file("level01.bi2"));
    ASSERT_EQ(c.run.status, 0) << c.run.err;
    EXPECT_NE(
        c.run.out.find("first.png: the first frame, in the colours of " + data.file("title5.dat")),
        std::string::npos)
        << c.run.out;
    const Preview preview = readPreview(work.file("first.png"));
    ASSERT_EQ(preview.indices.size(), 64000u);
    ASSERT_EQ(preview.palette.size(), 768u);
    // A real frame: the background and several shades.
    EXPECT_GE(std::set<uint8_t>(preview.indices.begin(), preview.indices.end()).size(), 4u);

    const ProgramRun render = runProgramOfBuild(
        "zebranium-render", {"--data", data.path(), "--keys", "pgdn@0.2,enter@0.4", "--until", "60",
                             "--trace", work.file("trace")});
    ASSERT_EQ(render.status, 0) << render.err;
    std::string screen, dac;
    ASSERT_TRUE(firstSceneFrame(readFileText(work.file("trace")), screen, dac));
    EXPECT_EQ(hex16(fnv1a64(preview.indices.data(), preview.indices.size())), screen);
    // The DAC keeps six bits; the preview's palette has them as the
    // runner's frames show them, the top two bits repeated below.
    std::vector<uint8_t> six;
    for (const uint8_t c8 : preview.palette) {
      six.push_back(static_cast<uint8_t>(c8 >> 2));
      EXPECT_EQ(c8 & 3, c8 >> 6);
    }
    EXPECT_EQ(hex16(fnv1a64(six.data(), six.size())), dac);
  }
}

// A ground 600 wide running on under the viewer, 1.7 above it.
const char* const GROUND_OBJ = "v -300 0 20\nv 300 0 20\nv 300 0 -580\nv -300 0 -580\nf 1 2 3 4\n";

// The rows of a preview, from the bottom up, that hold nothing but black.
int blackRowsAtTheBottom(const Preview& p) {
  int rows = 0;
  for (int y = 199; y > 0; --y) {
    for (int x = 0; x < 320; ++x)
      if (p.indices[static_cast<size_t>(y * 320 + x)] != 0)
        return rows;
    ++rows;
  }
  return rows;
}

// A large face crossing under the viewer is cut where the show's near clip
// would miss it: the ground reaches the bottom of the first frame, as the
// runner draws it too.
TEST(SceneStart, AGroundUnderTheViewerReachesTheBottomOfTheFirstFrame) {
  TempFolder data;
  for (const auto& entry : std::filesystem::directory_iterator(generatedFolder()))
    std::filesystem::copy_file(entry.path(), data.file(entry.path().filename().string()));
  data.write("keys.dat", std::string("sqqq"));
  TempFolder work;
  const ConvertedModel c =
      convertModel(work, GROUND_OBJ, {"--eye-height", "1.7", "--preview", work.file("first.png")},
                   data.file("level01.bi2"));
  ASSERT_EQ(c.run.status, 0) << c.run.err;
  const Preview preview = readPreview(work.file("first.png"));
  ASSERT_EQ(preview.indices.size(), 64000u);
  EXPECT_EQ(blackRowsAtTheBottom(preview), 0);
  // Above the horizon, nothing: the rows of the ground are all ground.
  for (int y = 110; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      ASSERT_NE(preview.indices[static_cast<size_t>(y * 320 + x)], 0) << x << "," << y;
  const ProgramRun render =
      runProgramOfBuild("zebranium-render", {"--data", data.path(), "--keys", "pgdn@0.2,enter@0.4",
                                             "--until", "60", "--trace", work.file("trace")});
  ASSERT_EQ(render.status, 0) << render.err;
  std::string screen, dac;
  ASSERT_TRUE(firstSceneFrame(readFileText(work.file("trace")), screen, dac));
  EXPECT_EQ(hex16(fnv1a64(preview.indices.data(), preview.indices.size())), screen);
  // No side of a face past what the show draws well: 80 file units.
  for (const auto& f : c.mesh.faces) {
    if (f[0] == f[1] && f[1] == f[2])
      continue;
    for (int k = 0; k < 3; ++k) {
      const MeshVertex& a = c.mesh.vertices[static_cast<size_t>(f[static_cast<size_t>(k)])];
      const MeshVertex& b =
          c.mesh.vertices[static_cast<size_t>(f[static_cast<size_t>((k + 1) % 3)])];
      EXPECT_LE(std::hypot(a.x - b.x, a.y - b.y, a.z - b.z), 80.0);
    }
  }
}

// An open scene is said to be one, from a look round the start, and --sky
// closes it: a box round it, seen from inside, leaves no pixel uncovered.
TEST(SceneStart, AnOpenSceneIsSaidAndTheSkyClosesIt) {
  TempFolder work;
  const ConvertedModel open =
      convertModel(work, std::string(GROUND_OBJ) + BOX_OBJ, {"--eye-height", "1.7"});
  ASSERT_EQ(open.run.status, 0) << open.run.err;
  EXPECT_NE(open.run.out.find("views round the start show pixels no face covers"),
            std::string::npos)
      << open.run.out;
  EXPECT_NE(open.run.out.find("--sky closes the scene in a box"), std::string::npos);
  const ConvertedModel sky = convertModel(work, std::string(GROUND_OBJ) + BOX_OBJ,
                                          {"--eye-height", "1.7", "--sky", "--preview",
                                           work.file("sky.png"), "--data", generatedFolder()});
  ASSERT_EQ(sky.run.status, 0) << sky.run.err;
  EXPECT_EQ(sky.run.out.find("views round the start show pixels"), std::string::npos)
      << sky.run.out;
  EXPECT_NE(sky.run.out.find("; a sky of "), std::string::npos) << sky.run.out;
  const Preview preview = readPreview(work.file("sky.png"));
  ASSERT_EQ(preview.indices.size(), 64000u);
  EXPECT_EQ(std::count(preview.indices.begin() + 320, preview.indices.end(), 0), 0);
}

// The inside test looks from where the show's projection looks from, 16
// file units behind the start: a model the start stands in but the first
// frame shows from outside gets no warning; one round that eye too does.
TEST(SceneStart, OnlyAModelRoundTheShowsEyeWarnsOfTheInside) {
  auto box = [](double back) {
    char text[400];
    std::snprintf(text, sizeof text,
                  "v -3 -1 -10\nv 3 -1 -10\nv 3 3 -10\nv -3 3 -10\n"
                  "v -3 -1 %g\nv 3 -1 %g\nv 3 3 %g\nv -3 3 %g\n"
                  "f 1 4 3 2\nf 5 6 7 8\nf 1 5 8 4\nf 2 3 7 6\nf 4 8 7 3\nf 1 2 6 5\n",
                  back, back, back, back);
    return std::string(text);
  };
  TempFolder work;
  const ConvertedModel before = convertModel(work, box(4), {});
  ASSERT_EQ(before.run.status, 0) << before.run.err;
  EXPECT_EQ(before.run.err.find("warning"), std::string::npos) << before.run.err;
  const ConvertedModel round = convertModel(work, box(30), {});
  ASSERT_EQ(round.run.status, 0) << round.run.err;
  EXPECT_NE(round.run.err.find("warning: the start lies inside the model's closed parts"),
            std::string::npos)
      << round.run.err;
}

TEST(SceneStart, APreviewWithoutItsColoursIsRefusedBeforeAnythingIsWritten) {
  TempFolder folder;
  std::filesystem::create_directories(folder.file("empty"));
  const ConvertedModel c = convertModel(
      folder, BOX_OBJ, {"--preview", folder.file("first.png"), "--data", folder.file("empty")});
  EXPECT_EQ(c.run.status, 2);
  EXPECT_NE(c.run.err.find(folder.file("empty") + "/title5.dat"), std::string::npos) << c.run.err;
  EXPECT_NE(c.run.err.find("give --data DIR with the version's title5.dat"), std::string::npos)
      << c.run.err;
  EXPECT_FALSE(std::filesystem::exists(folder.file("level01.bi2")));
  EXPECT_FALSE(std::filesystem::exists(folder.file("first.png")));
}

} // namespace
