// SPDX-License-Identifier: GPL-2.0-or-later
// Title pictures, the scene, the command stream and the module that are a
// FIFO, a device or a folder: each reader refuses them at once with the file's
// name and "not a regular file", and the program stops with that line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "display/title_pictures.h"
#include "geometry/scene_loader.h"
#include "music/music.h"
#include "music/music_errors.h"
#include "platform/pc/pc.h"
#include "support/test_machine.h"

namespace {

// Puts a FIFO, a device or a folder where a data file belongs and checks that it is refused with
// an error naming it. The first test calls each reader directly on all four kinds, and the last
// runs the whole program in a copied show folder with one file replaced. makeOddFile does the
// replacing in both, and HangGuard limits the time, since opening a FIFO for reading can block
// until a writer appears. Another test checks that a link to an ordinary file still opens.
enum class Kind { Fifo, NullDevice, ZeroDevice, Folder };

const char* kindName(Kind kind) {
  switch (kind) {
  case Kind::Fifo:
    return "FIFO";
  case Kind::NullDevice:
    return "/dev/null";
  case Kind::ZeroDevice:
    return "/dev/zero";
  default:
    return "folder";
  }
}

// Puts a file of that kind at `path` (devices as links to them).
void makeOddFile(const std::string& path, Kind kind) {
  // Clears whatever is there, including the previous round's file, because mkfifo and
  // create_symlink fail on an existing path. A link is removed without touching the device it
  // points to.
  std::filesystem::remove_all(path);
  switch (kind) {
  case Kind::Fifo:
    // A failed ASSERT only leaves this helper, not the test that called it.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
    break;
  // A link is enough to reach the device, and making a device node would need special rights.
  case Kind::NullDevice:
    std::filesystem::create_symlink("/dev/null", path);
    break;
  case Kind::ZeroDevice:
    std::filesystem::create_symlink("/dev/zero", path);
    break;
  case Kind::Folder:
    std::filesystem::create_directory(path);
    break;
  }
}

// A reader that waits on a FIFO would hang the test: end it instead.
class HangGuard {
public:
  // The default action of SIGALRM ends the whole test process. A process has one alarm, so a
  // second guard would replace the first one's limit.
  explicit HangGuard(unsigned seconds) { alarm(seconds); }
  // Without this the alarm would still be running and could end a later test.
  ~HangGuard() { alarm(0); }
};

constexpr Kind KINDS[] = {Kind::Fifo, Kind::NullDevice, Kind::ZeroDevice, Kind::Folder};

TEST(OddFiles, EveryReaderRefusesWhatIsNoRegularFile) {
  startTestMachine();
  TempFolder folder;
  // One limit covers all four rounds, not each of them.
  const HangGuard guard(20);
  for (Kind kind : KINDS) {
    SCOPED_TRACE(kindName(kind));
    const std::string path = folder.file("odd");
    makeOddFile(path, kind);
    const std::string expected = path + ": not a regular file";

    const char* reason = nullptr;
    EXPECT_EQ(fileOpenRead(path.c_str(), reason), nullptr);
    EXPECT_STREQ(reason, FILE_NOT_REGULAR);

    // Static storage keeps these buffers off the stack, and the rounds share them.
    static Picture picture;
    static Palette palette;
    // The path, and so the expected message, is the same in every round. A message left from the
    // last round would pass the check below, so it is emptied first.
    titlePictureError[0] = '\0';
    EXPECT_EQ(decodeTitlePicture(picture, palette, path.c_str()), -1);
    EXPECT_EQ(std::string(titlePictureError), expected);

    SceneModel model{};
    EXPECT_EQ(loadScene(model, path.c_str(), -20), 1);
    EXPECT_EQ(std::string(sceneLoadError), expected);
    // -1 is the empty value of a last index: a loop up to and including it does nothing.
    EXPECT_EQ(model.lastVertex, -1);

    // Reset for the same reason, so that the code checked below comes from this call.
    musicError = MUSIC_OK;
    EXPECT_EQ(musicLoad(path.c_str()), nullptr);
    EXPECT_EQ(musicError, MUSIC_ERROR_FILE_UNREADABLE);
    EXPECT_EQ(std::string(musicErrorMessage), expected);
  }
}

TEST(OddFiles, ARegularFileBehindALinkIsRead) {
  TempFolder folder;
  folder.write("real", std::string("abc"));
  std::filesystem::create_symlink(folder.file("real"), folder.file("link"));
  // Starts as a non-null text so the check after the open proves that success clears it.
  const char* reason = "unset";
  std::FILE* file = fileOpenRead(folder.file("link").c_str(), reason);
  ASSERT_NE(file, nullptr) << reason;
  EXPECT_EQ(reason, nullptr);
  // The zeroed fourth byte ends the string after the three bytes read.
  char text[4] = {};
  EXPECT_EQ(std::fread(text, 1, 3, file), 3u);
  EXPECT_STREQ(text, "abc");
  std::fclose(file);
  EXPECT_EQ(fileOpenRead(folder.file("absent").c_str(), reason), nullptr);
  EXPECT_STREQ(reason, "No such file or directory");
}

const std::string BANNER = "\n\n  -*-*-*-*-*-*-*-*-*- ZeBRaNiUM -*-*-*-*-*-*-*-*-*- \n\n";
const std::string SOUND = "  Sound engine....................";
const std::string MEMORY = "  Allocating memory for GFX.......";
// Ends in the middle of a line, at the graphics step, where the cases for the scene's files stop
// being compared.
const std::string STARTED = BANNER + SOUND + "Successfull\n" + MEMORY +
                            "Succesfull\n  Precalcing cos / sin............Succesfull\n  GFX "
                            "engine......................";

struct ProgramCase {
  const char* file;
  Kind kind;
  std::string out; // standard output, whole; for the scene's files, how it starts
  bool outIsWhole;
};

// The file decides how far the output gets: the module fails the sound step, a title picture the
// memory step, and the scene's files the graphics step after it. Each case replaces one file in
// its own copy of the show.
TEST(OddFiles, TheProgramStopsWithTheFilesNameAndStatus255) {
  const ProgramCase cases[] = {
      {"title3.dat", Kind::Fifo, BANNER + SOUND + "Successfull\n" + MEMORY + "Failed\n", true},
      {"title1.dat", Kind::NullDevice, BANNER + SOUND + "Successfull\n" + MEMORY + "Failed\n",
       true},
      {"demo.s3m", Kind::Fifo, BANNER + SOUND + "Failed\n", true},
      {"demo.s3m", Kind::Folder, BANNER + SOUND + "Failed\n", true},
      {"level01.bi2", Kind::Fifo, STARTED, false},
      {"level01.bi2", Kind::ZeroDevice, STARTED, false},
      {"keys.dat", Kind::Fifo, STARTED, false},
      {"keys.dat", Kind::Folder, STARTED, false},
  };
  // Shared by all eight runs, so it is far longer than the limit for the direct calls.
  const HangGuard guard(240);
  for (const ProgramCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " as " + kindName(c.kind));
    TempFolder show;
    for (const auto& e : std::filesystem::directory_iterator(ZEBRANIUM_DATA_DIR)) {
      std::filesystem::copy(e.path(), show.file(e.path().filename().string()));
    }
    makeOddFile(show.file(c.file), c.kind);
    // The show folder is the current folder, so the error has the bare file name without a path.
    const ProgramRun run = runProgramOfBuild(
        "zebranium-render", {"--pace", "native", "--until", "400", "--keys", "pgdn@0.2,enter@0.4"},
        show.path());
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, std::string(c.file) + ": not a regular file\n");
    if (c.outIsWhole) {
      EXPECT_EQ(run.out, c.out);
    } else {
      // Output shorter than the expected start also fails here, as substr then returns all of it.
      EXPECT_EQ(run.out.substr(0, c.out.size()), c.out);
    }
  }
}

} // namespace
