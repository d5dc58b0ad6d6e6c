// SPDX-License-Identifier: GPL-2.0-or-later
// The console output and exit status of every path through start-up and
// shutdown, byte for byte, with standard output redirected to a file.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_machine.h"

namespace {

// Runs the runner program on a private copy of the show's files and compares its exit status,
// standard output and standard error with fixed texts. The expected output is put together from
// the pieces below, one for each start-up step, so a test states how far the program got by where
// its text stops. render() builds the command line and runs in the copied folder, after the test
// has removed or replaced what it wants broken.
const std::string BANNER = "\n\n  -*-*-*-*-*-*-*-*-*- ZeBRaNiUM -*-*-*-*-*-*-*-*-*- \n\n";
const std::string SOUND = "  Sound engine....................";
const std::string MEMORY = "  Allocating memory for GFX.......";
const std::string TABLES = "  Precalcing cos / sin............";
const std::string GRAPHICS = "  GFX engine......................";
const std::string FAREWELL = "\n\n\n\n               Never fear the penguins...\n\n\n";
// There is no result word or line break after the graphics step: the farewell's own line breaks
// follow directly, so a good run prints exactly STARTED + FAREWELL.
const std::string STARTED =
    BANNER + SOUND + "Successfull\n" + MEMORY + "Succesfull\n" + TABLES + "Succesfull\n" + GRAPHICS;

// "No sound" is the last device: the dialog takes it without further lists.
const std::string NO_SOUND = "pgdn@0.2,enter@0.4";

// The show's own files in a folder of the test's, to break one at a time.
class ShowFolder {
public:
  // The files are copied, so a test can delete or overwrite them without harming the build's data.
  ShowFolder() {
    for (const auto& e : std::filesystem::directory_iterator(ZEBRANIUM_DATA_DIR)) {
      std::filesystem::copy(e.path(), folder.file(e.path().filename().string()));
    }
  }
  TempFolder folder;
};

ProgramRun render(const ShowFolder& show, const std::string& keys,
                  const std::vector<std::string>& more = {}) {
  std::vector<std::string> args = {"--pace", "native", "--until", "400"};
  // An empty script leaves the option out altogether, which is how the case without any input at
  // the dialog is made.
  if (!keys.empty()) {
    args.push_back("--keys");
    args.push_back(keys);
  }
  args.insert(args.end(), more.begin(), more.end());
  // The folder is passed as the current one and not through --data, so errors name files without a
  // path.
  return runProgramOfBuild("zebranium-render", args, show.folder.path());
}

// Standard output stays the program's own, byte for byte; standard error
// gets one line naming the cause.
TEST(StartupPaths, SoundEngineFailuresPrintFailedAndNameTheCauseOnStandardError) {
  // What stands in the module's place: the real file, nothing, a title picture under the module's
  // name, a file of no bytes, or a folder.
  enum Module { KEPT, REMOVED, PICTURE, EMPTY, FOLDER };
  const struct {
    const char* why;
    std::string keys;
    Module module;
    std::string err;
  } table[] = {
      {"the dialog cancelled with Escape", "esc@0.5", KEPT, "Sound setup cancelled\n"},
      {"no input at the dialog counts as Escape", "", KEPT, "Sound setup cancelled\n"},
      {"Escape in a settings list, then in the device list", "enter@0.5,esc@1,esc@1.5", KEPT,
       "Sound setup cancelled\n"},
      {"the module missing: the dialog runs to its end first", NO_SOUND, REMOVED,
       "demo.s3m: No such file or directory\n"},
      {"a file that is no module", NO_SOUND, PICTURE, "demo.s3m: not a Scream Tracker 3 module\n"},
      {"an empty module file", NO_SOUND, EMPTY, "demo.s3m: not a Scream Tracker 3 module\n"},
      {"a folder in the module's place", NO_SOUND, FOLDER, "demo.s3m: not a regular file\n"},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.why);
    // Made anew for each row, so damage done for one case doesn't reach the next.
    ShowFolder show;
    const std::string module = show.folder.file("demo.s3m");
    // The old file has to go first, because copy_file and create_directory both fail when a file
    // of that name is there.
    if (c.module != KEPT)
      std::filesystem::remove(module);
    // A readable file of the wrong format, which gets past opening and has to be refused by its
    // content.
    if (c.module == PICTURE)
      std::filesystem::copy_file(show.folder.file("title1.dat"), module);
    if (c.module == EMPTY)
      show.folder.write("demo.s3m", std::string());
    if (c.module == FOLDER)
      std::filesystem::create_directory(module);
    const ProgramRun run = render(show, c.keys);
    // Exit statuses hold eight bits, so -1 from the program arrives as 255.
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out, BANNER + SOUND + "Failed\n");
    EXPECT_EQ(run.err, c.err);
  }
}

// A copy of the module cut short once played silence or part of the music
// after "Successfull"; one past the 16 MiB a zip holds was read whole.
TEST(StartupPaths, AModuleCutShortOrTooBigFailsTheSoundStep) {
  const struct {
    std::uintmax_t size; // the module cut or stretched (with zeros) to it
    std::string start;   // how the line on standard error starts, and ends
    std::string end;
  } table[] = {
      {200, "demo.s3m: cut short (sample 1's header needs ", ", the file has 200)\n"},
      {20000, "demo.s3m: cut short (sample ", ", the file has 20000)\n"},
      {(std::uintmax_t{16} << 20) + 1,
       "demo.s3m: too big (16777217 bytes); a module may be at most 16 MiB\n", ""},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.size);
    ShowFolder show;
    std::filesystem::resize_file(show.folder.file("demo.s3m"), c.size);
    const ProgramRun run = render(show, NO_SOUND);
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out, BANNER + SOUND + "Failed\n");
    EXPECT_EQ(run.err.rfind(c.start, 0), 0u) << run.err;
    EXPECT_TRUE(run.err.ends_with(c.end)) << run.err;
  }
}

// Sound has already succeeded when the picture is found missing, so the output holds one finished
// step before the failed one.
TEST(StartupPaths, MissingTitlePictureFailsTheAllocationStepWithItsName) {
  ShowFolder show;
  std::filesystem::remove(show.folder.file("title3.dat"));
  const ProgramRun run = render(show, NO_SOUND);
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.out, BANNER + SOUND + "Successfull\n" + MEMORY + "Failed\n");
  EXPECT_EQ(run.err, "title3.dat: No such file or directory\n");
}

TEST(StartupPaths, EscapeDuringTheFirstStageEndsWithTheFarewellAndStatusZero) {
  ShowFolder show;
  const ProgramRun run = render(show, NO_SOUND + ",esc@3");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, STARTED + FAREWELL);
  EXPECT_EQ(run.err, "");
}

TEST(StartupPaths, CompleteRunEndsWithTheFarewellAndStatusZero) {
  ShowFolder show;
  // The same keys without Escape let the show reach its own end, and the output is the same as
  // after leaving early.
  const ProgramRun run = render(show, NO_SOUND);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, STARTED + FAREWELL);
  EXPECT_EQ(run.err, "");
}

TEST(StartupPaths, TheRunnerRefusesUnknownOptionsBeforeTheProgramStarts) {
  ShowFolder show;
  const ProgramRun run = render(show, NO_SOUND, {"--frobnicate"});
  // Status 2 sets a refused command line apart from the 255 of a failed show, and the empty output
  // shows that not even the banner was printed.
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("unknown option '--frobnicate'"), std::string::npos);
}

} // namespace
