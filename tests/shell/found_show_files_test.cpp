// SPDX-License-Identifier: GPL-2.0-or-later
// The runner started from anywhere without --data finds the show's files as
// the window does: the current folder, ZEBRANIUM_DATA, the installed folder
// beside a copy of the program, the build's data folder; with none of them it
// runs in the current folder and the show reports what it lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files/show_folder.h"
#include "shell/show_files.h"
#include "support/golden_run.h"
#include "support/test_machine.h"

namespace {

namespace fs = std::filesystem;

// Runs the real zebranium-render as a child process in temporary folders and judges it by exit
// status, output and error text. One helper copies the build's data files and another the program
// itself, so a test decides which of the searched places hold a show. The larger tests then start
// the program with a chosen current folder and ZEBRANIUM_DATA, and tell from its answer which
// folder it used.
const std::string BANNER = "\n\n  -*-*-*-*-*-*-*-*-*- ZeBRaNiUM -*-*-*-*-*-*-*-*-*- \n\n";
const std::string SOUND = "  Sound engine....................";
const std::string FAREWELL = "\n\n\n\n               Never fear the penguins...\n\n\n";
// Page Down, then Enter: scripted answers to the sound dialog, which would otherwise get no input
// and count as cancelled.
const std::string NO_SOUND = "pgdn@0.2,enter@0.4";

// The target must not hold these files yet, since fs::copy without options throws when a file is
// already there.
void copyShowFiles(const fs::path& to) {
  fs::create_directories(to);
  for (const auto& e : fs::directory_iterator(ZEBRANIUM_DATA_DIR))
    fs::copy(e.path(), to / e.path().filename());
}

// A copy of the build's runner at root/FOLDER/zebranium-render.
std::string copyRunner(const fs::path& root, const char* folder) {
  const fs::path program = root / folder / "zebranium-render";
  fs::create_directories(program.parent_path());
  // copy_file carries the permissions over as well, so the copy can be executed.
  fs::copy_file(std::string(ZEBRANIUM_BIN_DIR) + "/zebranium-render", program);
  return program.string();
}

TEST(FoundShowFiles, TheTenNamesAreTheFilesTheBuildWrites) {
  std::vector<std::string> written;
  for (const auto& e : fs::directory_iterator(ZEBRANIUM_DATA_DIR))
    written.push_back(e.path().filename().string());
  std::vector<std::string> names(std::begin(SHOW_FILES), std::end(SHOW_FILES));
  // A folder is listed in no set order, so both lists are sorted first; comparing them whole
  // catches a name missing on either side.
  std::sort(written.begin(), written.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, written);
}

TEST(FoundShowFiles, TheUnpackedLayoutRunsTheWholeShowFromAnUnrelatedFolder) {
  TempFolder root;
  const std::string program = copyRunner(root.path(), "games");
  // lexically_normal folds any ".." by text alone, so no folder on the way has to exist before
  // copyShowFiles creates the target.
  copyShowFiles((fs::path(root.path()) / "games" / installedShowFolder()).lexically_normal());
  TempFolder elsewhere;
  std::vector<std::string> args = {"--trace", elsewhere.file("run.trace")};
  for (const std::string& arg : goldenRunArguments())
    args.push_back(arg);
  // A bare name in the environment list unsets the variable. A value inherited from the caller's
  // shell would be tried before the installed folder.
  const ProgramRun run = runProgramFile(program, args, elsewhere.path(), {"ZEBRANIUM_DATA"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.out.ends_with(FAREWELL)) << run.out;
  EXPECT_EQ(readFileText(elsewhere.file("run.trace")), goldenTrace());
}

TEST(FoundShowFiles, EachPlaceInItsTurn) {
  enum Program { BUILDS, BARE_COPY };
  enum Folder { EMPTY, BROKEN_VERSION };
  const std::string noTitle3 = "title3.dat: No such file or directory\n";
  const struct {
    const char* why;
    Program program;
    Folder current;
    const char* setting; // "" unset, "full", "broken", or a path
    std::vector<std::string> args;
    // 255 is what an exit status of -1 becomes when cut to its low eight bits.
    int status;
    std::string err;
  } table[] = {
      {"the build's program finds the build's data folder", BUILDS, EMPTY, "", {}, 0, ""},
      {"ZEBRANIUM_DATA is read before the build's folder",
       BUILDS,
       EMPTY,
       "broken",
       {},
       255,
       noTitle3},
      {"the current folder holding a version wins over ZEBRANIUM_DATA",
       BUILDS,
       BROKEN_VERSION,
       "full",
       {},
       255,
       noTitle3},
      {"an explicit --data wins over the current folder",
       BUILDS,
       BROKEN_VERSION,
       "",
       {"--data", "full"},
       0,
       ""},
      {"nothing found: the show runs in the current folder and names what it lacks",
       BARE_COPY,
       EMPTY,
       "",
       {},
       255,
       "demo.s3m: No such file or directory\n"},
      {"a ZEBRANIUM_DATA that cannot be entered is told, and the show runs where it was started",
       BUILDS,
       EMPTY,
       "/nonexistent/zebranium",
       {},
       255,
       "zebranium-render: ZEBRANIUM_DATA=/nonexistent/zebranium: No such file or directory\n"
       "demo.s3m: No such file or directory\n"},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.why);
    TempFolder root;
    const fs::path base = root.path();
    copyShowFiles(base / "full");
    copyShowFiles(base / "broken");
    // Only title3.dat is taken out, so an error naming it shows that a broken copy was used,
    // whereas the full copy ends with 0 and an empty folder already stops at demo.s3m.
    fs::remove(base / "broken" / "title3.dat");
    fs::create_directories(base / "here");
    if (c.current == BROKEN_VERSION) {
      copyShowFiles(base / "here");
      fs::remove(base / "here" / "title3.dat");
    }
    // The copy in bin has no show files installed beside it, which leaves that place in the search
    // empty.
    const std::string program = c.program == BUILDS
                                    ? std::string(ZEBRANIUM_BIN_DIR) + "/zebranium-render"
                                    : copyRunner(base, "bin");
    std::vector<std::string> environment = {"ZEBRANIUM_DATA"};
    const std::string setting = c.setting;
    if (setting == "full" || setting == "broken")
      environment = {"ZEBRANIUM_DATA=" + (base / setting).string()};
    else if (!setting.empty())
      environment = {"ZEBRANIUM_DATA=" + setting};
    std::vector<std::string> args = {"--pace", "native", "--keys", NO_SOUND};
    // The table cannot know the temporary path, so the word "full" stands for it and is replaced
    // here: --data full becomes --data followed by base/full.
    for (const std::string& a : c.args)
      args.push_back(a == "full" ? (base / "full").string() : a);
    const ProgramRun run = runProgramFile(program, args, (base / "here").string(), environment);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    if (c.status == 0) {
      EXPECT_TRUE(run.out.ends_with(FAREWELL)) << run.out;
    }
    // Without demo.s3m the run stops at the sound step, so its whole output can be compared. The
    // rows lacking title3.dat get further and are judged by status and error text.
    if (c.err.find("demo.s3m") != std::string::npos) {
      EXPECT_EQ(run.out, BANNER + SOUND + "Failed\n");
    }
  }
}

} // namespace
