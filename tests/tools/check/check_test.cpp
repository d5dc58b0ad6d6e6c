// SPDX-License-Identifier: GPL-2.0-or-later
// zebranium-check: the show's own files check clean; a version made with the
// wrong tools, or an open scene, is found broken with the fix, and clean once
// the fix is followed; a zip checks as its folder does.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/generated_assets.h"
#include "support/test_machine.h"
#include "support/test_pictures.h"

namespace {

namespace fs = std::filesystem;

// A ground 600 wide under the viewer and a box standing on it ahead, to the
// right of the sample path.
const char* const TOWN_OBJ = "v -300 0 20\nv 300 0 20\nv 300 0 -580\nv -300 0 -580\nf 1 2 3 4\n"
                             "v 30 0 -40\nv 50 0 -40\nv 50 20 -40\nv 30 20 -40\n"
                             "v 30 0 -60\nv 50 0 -60\nv 50 20 -60\nv 30 20 -60\n"
                             "f 5 6 7 8\nf 10 9 12 11\nf 9 5 8 12\nf 6 10 11 7\nf 8 7 11 12\n";

// Runs the built checker and hands back its exit status and both output streams. The tests below
// expect status 0 for a clean version, 1 when a problem is found and 2 when the arguments or the
// path cannot be used.
ProgramRun check(const std::vector<std::string>& args) {
  return runProgramOfBuild("zebranium-check", args);
}

// Three sprites on a see-through sheet: discs of three colours.
void writeSpriteSheet(const std::string& path) {
  // All bytes start at 0, alpha included, so whatever the loop skips stays fully see-through.
  RgbaPicture sheet{96, 32, std::vector<uint8_t>(96 * 32 * 4, 0)};
  const uint8_t colours[3][3] = {{220, 40, 40}, {240, 220, 60}, {60, 200, 220}};
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 96; ++x) {
      // Offsets are taken from the point (16, 16) of each 32-pixel cell. The limit 144 is 12
      // squared and is itself left out: (11, 4) gives 137 and is painted, (12, 0) gives 144 and is
      // not. Each disc thus spans 5 to 27, and clear pixels separate it from its neighbours.
      const int dx = x % 32 - 16, dy = y - 16;
      if (dx * dx + dy * dy >= 144)
        continue;
      uint8_t* p = sheet.at(x, y);
      // x / 32 is the cell number, 0 to 2, and picks that cell's colour.
      for (int c = 0; c < 3; ++c)
        p[c] = colours[x / 32][c];
      p[3] = 255;
    }
  writeRgbaPng(path, sheet);
}

TEST(Check, TheShowsOwnFilesCheckClean) {
  const ProgramRun run = check({ZEBRANIUM_DATA_DIR});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("the show would look as it should"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("problem"), std::string::npos) << run.out;
  // The run of blanks is part of the expected text, so a change to the report's column widths
  // breaks this line and the similar one for title5.dat.
  EXPECT_NE(run.out.find("keys.dat     the show's own:    a flight of "), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("the scene over the flight: "), std::string::npos) << run.out;
  // Only the start-up time is fixed. The other parts are matched by name with the comma before
  // them, so their times may move with the show's files.
  for (const char* part : {"Start-up at 0.0 s", ", Title pictures at ", ", Sprite sequence at ",
                           ", Fly-through at ", ", Closing picture at ", ", Credits at "})
    EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
}

// Picture 5 made as a plain title picture takes the entries the show keeps
// for the scene and the sprites; made with zebranium-sprites beside its
// picture 6, it does not.
TEST(Check, APictureToolTitleFiveIsFoundAndASpritesToolPairPasses) {
  // The sources live in a folder of their own, which keeps the photograph and the sheet out of the
  // version being checked.
  TempFolder in;
  writeJpeg(in.file("photo.jpg"), photographLikePicture(640, 400), 90);
  writeSpriteSheet(in.file("sheet.png"));
  TempFolder version;
  ASSERT_EQ(
      runProgramOfBuild("zebranium-picture", {in.file("photo.jpg"), version.file("title5.dat")})
          .status,
      0);
  // At this point the version holds title5.dat and nothing else, yet the report must still compare
  // it with a picture 6.
  const ProgramRun broken = check({version.path()});
  EXPECT_EQ(broken.status, 1) << broken.out << broken.err;
  EXPECT_NE(broken.out.find("problem: title5.dat: "), std::string::npos) << broken.out;
  EXPECT_NE(broken.out.find("of picture 5 is drawn in palette entries 1-99"), std::string::npos)
      << broken.out;
  EXPECT_NE(broken.out.find("comes out in other colours than picture 6 gives it"),
            std::string::npos)
      << broken.out;
  EXPECT_NE(broken.out.find("  fix: make pictures 5 and 6 together with zebranium-sprites"),
            std::string::npos)
      << broken.out;
  EXPECT_NE(broken.out.find(": the show would look broken"), std::string::npos) << broken.out;

  // Follows the advice just printed: title5.dat is overwritten in place and title6.dat joins it,
  // so the second check sees the same folder with the pair made together.
  const ProgramRun made =
      runProgramOfBuild("zebranium-sprites",
                        {"--sheet", in.file("sheet.png"), "--cell", "32x32", in.file("photo.jpg"),
                         version.file("title5.dat"), version.file("title6.dat")});
  ASSERT_EQ(made.status, 0) << made.err;
  const ProgramRun clean = check({version.path()});
  EXPECT_EQ(clean.status, 0) << clean.out << clean.err;
  EXPECT_EQ(clean.out.find("problem"), std::string::npos) << clean.out;
  // Makes sure the clean result is about the file in this folder and not the show's own picture 5,
  // which would pass as well.
  EXPECT_NE(clean.out.find("title5.dat   the version's:     a title picture (PCX)"),
            std::string::npos)
      << clean.out;
}

// An open scene over the show's own flight is checked over a sample path:
// old frames show through; with --sky no pixel is left uncovered. The worst
// frame goes to --pictures, and a zip of the version checks the same.
TEST(Check, AnOpenSceneIsFoundAndTheSkyClosesIt) {
  TempFolder version;
  version.write("town.obj", std::string(TOWN_OBJ));
  // Without --sky the scene is just the ground and the box on it, so views past their edges meet
  // no face.
  ASSERT_EQ(runProgramOfBuild("zebranium-scene", {"--eye-height", "1.7", version.file("town.obj"),
                                                  version.file("level01.bi2")})
                .status,
            0);
  // The pictures go to a subfolder of the version itself. That folder, town.obj and later v.zip
  // all stay there, and the last check must come out clean in spite of them.
  const ProgramRun open = check({"--pictures", version.file("worst"), version.path()});
  EXPECT_EQ(open.status, 1) << open.out << open.err;
  EXPECT_NE(open.out.find("the scene over a sample path (the flight is the show's own"),
            std::string::npos)
      << open.out;
  EXPECT_NE(open.out.find("pixels no face covers (up to "), std::string::npos) << open.out;
  EXPECT_NE(open.out.find("  fix: close the scene: zebranium-scene --sky wraps the model in a box"),
            std::string::npos)
      << open.out;
  bool picture = false;
  // If the checker made no such folder, the iterator throws and the test fails here.
  for (const auto& entry : fs::directory_iterator(version.file("worst")))
    picture = picture || entry.path().filename().string().starts_with("uncovered-frame");
  EXPECT_TRUE(picture) << open.out;

  // Packing has to come before the scene is rebuilt below, so that the zip holds the open one. The
  // packer reports the problem but still exits with 0 and writes the zip.
  const ProgramRun packed =
      runProgramOfBuild("zebranium-pack", {version.path(), version.file("v.zip")});
  ASSERT_EQ(packed.status, 0) << packed.err;
  EXPECT_NE(packed.out.find("problem: level01.bi2: "), std::string::npos) << packed.out;
  const ProgramRun zipped = check({version.file("v.zip")});
  EXPECT_EQ(zipped.status, 1);
  EXPECT_NE(zipped.out.find("pixels no face covers (up to "), std::string::npos) << zipped.out;

  // Same model and eye height as before, now with --sky; the output replaces the open level01.bi2,
  // so the final check differs from the first only in the scene.
  ASSERT_EQ(
      runProgramOfBuild("zebranium-scene", {"--eye-height", "1.7", "--sky",
                                            version.file("town.obj"), version.file("level01.bi2")})
          .status,
      0);
  const ProgramRun closed = check({version.path()});
  EXPECT_EQ(closed.status, 0) << closed.out << closed.err;
  // The report counts frames by a threshold, so a frame with 64 uncovered pixels or fewer would
  // not be counted.
  EXPECT_NE(closed.out.find("frames; 0 with more than 64 pixels no face covers"), std::string::npos)
      << closed.out;
}

TEST(Check, AFlightThatIsNoneOrNeverEndsIsAProblem) {
  struct Case {
    const char* name;
    std::string keys;
    const char* says;
  };
  // The first case is refused by its opening bytes, the PNG signature. The second consists of
  // flight bytes, but has two \"q\" where three are needed.
  const std::vector<Case> cases = {
      {"a picture", std::string("\x89PNG\r\n\x1a\n....", 12),
       "problem: keys.dat: not a flight (it looks like a PNG picture); record one with "
       "zebranium-fly"},
      {"two marks", "ssqssq",
       "problem: keys.dat: holds 2 of the three marks (\"q\"); the scene "
       "will not end by itself"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A new folder for each case, holding keys.dat alone, so the problem found can only come from
    // that file.
    TempFolder version;
    version.write("keys.dat", k.keys);
    const ProgramRun run = check({version.path()});
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find(k.says), std::string::npos) << run.out;
  }
}

TEST(Check, WhatCannotBeCheckedIsRefused) {
  TempFolder folder;
  folder.write("not.zip", std::string("plain text"));
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  // The cases cover no argument, a path that does not exist, a file that is no zip, an option
  // lacking its value, an unknown option and a second version. For the two bad paths only the path
  // and colon are compared, leaving the reason's wording open.
  const std::vector<Case> cases = {
      {{}, "a version to check is needed: a folder or a zip"},
      {{folder.file("none")}, folder.file("none") + ": "},
      {{folder.file("not.zip")}, folder.file("not.zip") + ": "},
      {{"--pictures"}, "--pictures needs a folder"},
      {{"--wings", folder.path()}, "unknown option --wings"},
      {{folder.path(), folder.path()}, "one version at a time"},
  };
  for (const Case& k : cases) {
    const ProgramRun run = check(k.args);
    // Status 2 keeps a check that could not be made apart from status 1, a check that found
    // something. The message is looked for on stderr, behind the program's name.
    EXPECT_EQ(run.status, 2) << k.says;
    EXPECT_NE(run.err.find("zebranium-check: " + k.says), std::string::npos) << run.err;
  }
}

} // namespace
