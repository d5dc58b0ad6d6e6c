// SPDX-License-Identifier: GPL-2.0-or-later
// --version and --help, answered by every program before it does anything
// else: the window opens no window for them, a tool reads and writes nothing.
#include <gtest/gtest.h>

#include <string>

#include "support/test_machine.h"
#include "zebranium_version.h"

namespace {

// No display of any kind: the window cannot open.
const std::vector<std::string> NO_DISPLAY = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};

// Every program the build installs, and the window's own check.
const char* const PROGRAMS[] = {
    "zebranium",          "zebranium-render", "zebranium-picture",      "zebranium-sprites",
    "zebranium-scene",    "zebranium-fly",    "zebranium-contactsheet", "zebranium-depthcheck",
    "zebranium-assetgen", "zebranium-pack",   "zebranium-livecheck"};

TEST(ProgramAnswers, VersionIsTheProgramsNameAndTheBuildsVersion) {
  for (const char* program : PROGRAMS) {
    SCOPED_TRACE(program);
    const ProgramRun run = runProgramOfBuild(program, {"--version"}, ".", NO_DISPLAY);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, std::string(program) + " " + ZEBRANIUM_VERSION + "\n");
    EXPECT_EQ(run.err, "");
  }
}

TEST(ProgramAnswers, HelpIsTheUsageOnStandardOutput) {
  const struct {
    const char* program;
    std::vector<std::string> args;
    const char* mentions; // something only the real usage says
  } table[] = {
      {"zebranium", {"--help"}, "ZEBRANIUM_DATA"},
      {"zebranium", {"-h"}, "ZEBRANIUM_DATA"},
      {"zebranium", {"--fullscreen", "--help", "--version"}, "ZEBRANIUM_DATA"},
      {"zebranium-render", {"--help"}, "--video-size"},
      {"zebranium-render", {"--keys", "esc@1", "--help"}, "--video-size"},
      {"zebranium-picture", {"--help"}, "--keep-palette"},
      {"zebranium-picture", {"in.png", "out.dat", "-h"}, "--keep-palette"},
      {"zebranium-sprites", {"--help"}, "--cells B,S,T"},
      {"zebranium-scene", {"--help"}, "--flip-winding"},
      {"zebranium-fly", {"--help"}, "Space marks"},
      {"zebranium-contactsheet", {"--help"}, "--as-shown"},
      {"zebranium-depthcheck", {"--help"}, "PICTURE_FOLDER"},
      {"zebranium-depthcheck", {"/nonexistent", "--help"}, "PICTURE_FOLDER"},
      {"zebranium-assetgen", {"--help"}, "--icons"},
      {"zebranium-pack", {"--help"}, "OUT.zip"},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(std::string(c.program) + " " + c.args.back());
    const ProgramRun run = runProgramOfBuild(c.program, c.args, ".", NO_DISPLAY);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind(std::string("usage: ") + c.program + " ", 0), 0u) << run.out;
    EXPECT_NE(run.out.find(c.mentions), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
  }
}

// Without --help or --version the same environment fails to open a window,
// whatever else the command line holds: the answers come before any window,
// and other arguments are still ignored.
TEST(ProgramAnswers, TheWindowAnswersWithoutOpeningAWindowAndIgnoresOtherArguments) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"--frobnicate", "file.txt"}}) {
    // Where SDL finds a display of another kind the window would open and
    // wait for its keys: the time limit ends that (status 124).
    std::vector<std::string> limited = {"60", std::string(ZEBRANIUM_BIN_DIR) + "/zebranium"};
    limited.insert(limited.end(), args.begin(), args.end());
    const ProgramRun run = runProgramFile("/usr/bin/timeout", limited, ".", NO_DISPLAY);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("zebranium: cannot open a window: there is no display"),
              std::string::npos)
        << run.err;
  }
  const ProgramRun help = runProgramOfBuild("zebranium", {"--help"}, ".", NO_DISPLAY);
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: zebranium ", 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");
}

// The window's start options are listed in its usage and checked before
// any window opens: a value it cannot take ends it with the reason and the
// usage, status 2; good ones go on to the window.
TEST(ProgramAnswers, TheWindowsStartOptionsAreCheckedBeforeAnyWindowOpens) {
  const ProgramRun help = runProgramOfBuild("zebranium", {"--help"}, ".", NO_DISPLAY);
  for (const char* option : {"--fullscreen", "--window WxH", "--display N", "--look LOOK",
                             "sharp|smooth|crt", "--no-settings", "XDG_CONFIG_HOME"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option << "\n" << help.out;
  const struct {
    std::vector<std::string> args;
    int status;
    const char* said;
  } table[] = {
      {{"--window", "big"}, 2, "zebranium: --window: \"big\" is no window size"},
      {{"--look=vga"}, 2, "zebranium: --look: \"vga\" is no look; it can be sharp, smooth or crt"},
      {{"--display", "second"}, 2, "zebranium: --display: \"second\" is no display"},
      {{"--fullscreen", "--window"}, 2, "zebranium: --window needs a value"},
      {{"--look", "crt", "--window", "800x600", "--display", "0", "--no-settings"},
       1,
       "zebranium: cannot open a window"},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.args[0]);
    const ProgramRun run = runProgramOfBuild("zebranium", row.args, ".", NO_DISPLAY);
    EXPECT_EQ(run.status, row.status);
    EXPECT_NE(run.err.find(row.said), std::string::npos) << run.err;
    if (row.status == 2) {
      EXPECT_NE(run.err.find("usage: zebranium"), std::string::npos) << run.err;
    }
    EXPECT_EQ(run.out, "");
  }
}

} // namespace
