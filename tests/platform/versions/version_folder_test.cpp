// SPDX-License-Identifier: GPL-2.0-or-later
// A version zip played from a private folder: the show's own files with the
// version's laid over them, gone when the process ends however it ends.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/safe_file.h"
#include "platform/versions/version_folder.h"
#include "support/environment_setting.h"
#include "support/ready_child.h"
#include "support/test_machine.h"
#include "support/zip_builder.h"

namespace {

namespace fs = std::filesystem;

// Versions are laid into temporary folders, the names and bytes found there are compared, and then
// the folder must be gone after removal, the end of the process or a later reclaim. The tests
// point TMPDIR at places of their own, so a listing shows just what was laid or left. Which folder
// is laid is remembered by the process: removeVersionFolder takes no path, and laying again
// replaces the earlier folder. Endings by exit or signal are therefore played out in child
// processes, with the parent looking at what remains.
const std::vector<std::string> NAMES = {"title1.dat", "level01.bi2", "keys.dat", "demo.s3m"};

// The show's own files: three of the four names, and a folder in the
// fourth's place, which is no file to lay.
void writeOwnFiles(const TempFolder& own) {
  // Each text says whose file it is, so a laid file shows by its content which side it came from.
  own.write("title1.dat", std::string("own picture"));
  own.write("level01.bi2", std::string("own scene"));
  own.write("keys.dat", std::string("own flight"));
  fs::create_directory(own.file("demo.s3m"));
}

TEST(VersionFolder, TheShowsOwnFilesWithTheVersionsLaidOver) {
  TempFolder own;
  writeOwnFiles(own);
  TempFolder temporary;
  // Must be set before laying, since the folder is made directly under TMPDIR.
  EnvironmentSetting setting("TMPDIR", temporary.path());
  const std::vector<VersionFile> files = {{"keys.dat", bytesOf("my flight")},
                                          {"demo.s3m", bytesOf("my module")}};
  std::string folder;
  std::string error;
  ASSERT_TRUE(layVersionFolder(files, own.path(), NAMES, folder, error)) << error;
  EXPECT_EQ(fs::path(folder).parent_path(), fs::path(temporary.path()));
  // An exact list in alphabetical order, unlike NAMES: a file too many, such as a temporary left
  // from writing, fails as surely as a missing one.
  EXPECT_EQ(namesIn(folder),
            (std::vector<std::string>{"demo.s3m", "keys.dat", "level01.bi2", "title1.dat"}));
  EXPECT_EQ(readFileText(folder + "/title1.dat"), "own picture");
  EXPECT_EQ(readFileText(folder + "/level01.bi2"), "own scene");
  EXPECT_EQ(readFileText(folder + "/keys.dat"), "my flight");
  // The show has only a folder of this name. It is passed over without an error, and the version's
  // file takes the place.
  EXPECT_EQ(readFileText(folder + "/demo.s3m"), "my module");
  struct stat info {};
  ASSERT_EQ(stat(folder.c_str(), &info), 0);
  // 077 covers the rights of group and others: mode 0700 gives 0, while 0755 would give 055 and
  // fail.
  EXPECT_EQ(info.st_mode & 077, 0u) << "the folder is private";
  removeVersionFolder();
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(namesIn(temporary.path()).empty());
}

TEST(VersionFolder, WithoutTheShowsOwnOnlyTheVersionsFiles) {
  TempFolder temporary;
  EnvironmentSetting setting("TMPDIR", temporary.path());
  std::string folder;
  std::string error;
  ASSERT_TRUE(layVersionFolder({{"keys.dat", bytesOf("q")}}, "", NAMES, folder, error)) << error;
  // The other three names are simply missing; laying does not demand a complete set.
  EXPECT_EQ(namesIn(folder), std::vector<std::string>{"keys.dat"});
  removeVersionFolder();
}

TEST(VersionFolder, ALaterVersionReplacesTheEarlierFolder) {
  TempFolder temporary;
  EnvironmentSetting setting("TMPDIR", temporary.path());
  std::string first;
  std::string second;
  std::string error;
  ASSERT_TRUE(layVersionFolder({{"keys.dat", bytesOf("1")}}, "", NAMES, first, error)) << error;
  ASSERT_TRUE(layVersionFolder({{"keys.dat", bytesOf("2")}}, "", NAMES, second, error)) << error;
  // The second folder has a new name, so a path kept from the first call is stale once another
  // version is laid.
  EXPECT_NE(first, second);
  EXPECT_FALSE(fs::exists(first));
  EXPECT_EQ(readFileText(second + "/keys.dat"), "2");
  removeVersionFolder();
  // One removal is enough after two layings, for the first folder went when the second was laid.
  EXPECT_TRUE(namesIn(temporary.path()).empty());
}

TEST(VersionFolder, ARelativeTemporaryFolderIsGoneAfterItWasEntered) {
  TempFolder start;
  ChangeFolder here(start.path());
  fs::create_directory("tmp");
  // Both the change of folder and the death by signal would strike the test runner itself, so a
  // child does them.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("TMPDIR", "tmp", 1);
    std::string folder;
    std::string error;
    // Once the child stands inside the laid folder, the relative 'tmp' no longer leads to it from
    // there, so cleaning up must not depend on the current folder. _exit leaves without running
    // the exit handlers copied from the test process.
    if (!layVersionFolder({{"keys.dat", bytesOf("q")}}, "", NAMES, folder, error) ||
        chdir(folder.c_str()) != 0)
      _exit(1);
    raise(SIGTERM);
    // Reached only if SIGTERM did not end the child. Status 1 thus means the laying or entering
    // failed, and 2 that the child outlived its signal.
    _exit(2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_TRUE(namesIn(start.file("tmp")).empty());
}

TEST(VersionFolder, NoPlaceToLayItIsSaid) {
  TempFolder temporary;
  EnvironmentSetting setting("TMPDIR", temporary.file("not-there"));
  std::string folder;
  std::string error;
  // A missing TMPDIR is refused with a reason; it is not created.
  EXPECT_FALSE(layVersionFolder({{"keys.dat", bytesOf("q")}}, "", NAMES, folder, error));
  EXPECT_NE(error.find("no temporary folder to lay the version in"), std::string::npos) << error;
}

// In a child process: the folder laid (and a SafeFile's temporary opened
// after it, whose handler then comes first), its path told to the parent,
// then the process ends as asked.
enum Ending { EXITS, RETURNS_FROM_A_SIGNAL_IT_RAISES, IS_SENT_A_SIGNAL };

TEST(VersionFolder, GoneWhenTheProcessEndsHoweverItEnds) {
  const struct {
    const char* why;
    Ending ending;
    // Zero for the EXITS rows, where it is not looked at.
    int signal;
    bool safeFileToo;
  } table[] = {
      {"an ordinary exit", EXITS, 0, false},
      {"SIGTERM", IS_SENT_A_SIGNAL, SIGTERM, false},
      {"SIGINT", IS_SENT_A_SIGNAL, SIGINT, false},
      {"SIGHUP", RETURNS_FROM_A_SIGNAL_IT_RAISES, SIGHUP, false},
      {"SIGTERM with a file being written handled first", IS_SENT_A_SIGNAL, SIGTERM, true},
      {"an exit with a file being written", EXITS, 0, true},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.why);
    TempFolder temporary;
    TempFolder out;
    // Declared outside the lambda so that it is still open after lay returns; a local one would be
    // destroyed before the child came to its end.
    SafeFile file;
    const std::vector<VersionFile> files = {{"keys.dat", bytesOf("q")}};
    // Short-circuiting fixes the order: the folder first, then the file, and a failure of either
    // makes the child not ready. The one byte written leaves the file unfinished when the process
    // ends.
    const std::function<bool()> lay = [&] {
      setenv("TMPDIR", temporary.path().c_str(), 1);
      std::string folder;
      std::string error;
      return layVersionFolder(files, "", NAMES, folder, error) &&
             (!c.safeFileToo ||
              (file.open(out.file("trace.txt"), error) && file.write("x", 1, error)));
    };
    // std::exit runs the exit handlers, which _exit would skip. For IS_SENT_A_SIGNAL nothing is
    // done here: the parent sends the signal.
    const std::function<void()> end = [&] {
      if (c.ending == EXITS)
        std::exit(0);
      if (c.ending == RETURNS_FROM_A_SIGNAL_IT_RAISES)
        raise(c.signal);
    };
    const pid_t child = startReadyChild(lay, end);
    ASSERT_GT(child, 0);
    // Only this kind of child waits to be ended from outside. The others may already be gone, so
    // looking for their folder here would be a race.
    if (c.ending == IS_SENT_A_SIGNAL) {
      EXPECT_EQ(namesIn(temporary.path()).size(), 1u) << "the folder is there while it runs";
      kill(child, c.signal);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child struck by a signal must be seen to die of that signal, not to exit with some status:
    // cleaning up may not swallow it.
    if (c.ending == EXITS)
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    else
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    EXPECT_TRUE(namesIn(temporary.path()).empty());
    // Neither a temporary nor a finished trace.txt may remain, as the file was never completed.
    EXPECT_TRUE(namesIn(out.path()).empty()) << "the SafeFile's temporary is gone too";
  }
}

// SIGKILL leaves the folder: its name says whose it was, and the next
// process to start removes it once that process is gone, and nothing else:
// not a living process's folder, not another user's, not a name of its own.
TEST(VersionFolder, AKilledProcesssFolderIsReclaimedByTheNextStart) {
  TempFolder temporary;
  const EnvironmentSetting setting("TMPDIR", temporary.path());
  const pid_t child = startReadyChild([] {
    std::string folder;
    std::string error;
    return layVersionFolder({{"keys.dat", bytesOf("q")}}, "", NAMES, folder, error);
  });
  ASSERT_GT(child, 0);
  // SIGKILL cannot be caught, so no handler of the child gets to remove the folder.
  kill(child, SIGKILL);
  // Until it is waited for, a killed child keeps its process number and can still look alive, so
  // it has to be reaped before the reclaim.
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  const std::vector<std::string> left = namesIn(temporary.path());
  ASSERT_EQ(left.size(), 1u);
  // rfind from position 0 tests only the beginning: for child 4321 the name must start with
  // 'zebranium-version-4321-'.
  EXPECT_EQ(left[0].rfind("zebranium-version-" + std::to_string(child) + "-", 0), 0u) << left[0];
  EXPECT_EQ(namesIn(temporary.file(left[0])), std::vector<std::string>{"keys.dat"});

  // The three names differ from a reclaimable one in one respect each: the parent's number belongs
  // to a living process, 'versions' is another prefix, and the third gets another owner below.
  const std::string alive = "zebranium-version-" + std::to_string(getppid()) + "-AbC123";
  const std::string notOurs = "zebranium-versions-" + std::to_string(child) + "-AbC123";
  const std::string foreign = "zebranium-version-" + std::to_string(child) + "-Other1";
  for (const std::string& name : {alive, notOurs, foreign})
    fs::create_directories(temporary.file(name + "/inside"));
  const bool asRoot = geteuid() == 0;
  // Only root can give a folder away. For other users the third folder stays their own, is an
  // ordinary leftover of a dead process and must go, inner folder included.
  if (asRoot) {
    ASSERT_EQ(chown(temporary.file(foreign).c_str(), 65534, 65534), 0);
  }
  reclaimVersionFolders();
  std::vector<std::string> expected = {alive, notOurs};
  if (asRoot)
    expected.push_back(foreign);
  // Process numbers are part of the names, so whether the living or the foreign folder sorts first
  // changes from run to run.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(namesIn(temporary.path()), expected);
}

TEST(VersionFolder, AFolderOfAllTheFilesPlaysAsItStandsAndAZipIsLaidOut) {
  TempFolder version;
  for (const std::string& name : NAMES)
    version.write(name, std::string("mine"));
  version.write("v.zip", buildZip({zipEntry("keys.dat", bytesOf("zipped"))}));
  version.write("bad.zip", buildZip({zipEntry("../keys.dat", bytesOf("zipped"))}));
  TempFolder temporary;
  EnvironmentSetting setting("TMPDIR", temporary.path());
  std::string folder;
  std::string error;
  ASSERT_TRUE(playFolderOf(version.path(), NAMES, folder, error)) << error;
  // With all four names present the given path itself comes back; the two zips lying beside them
  // do not matter.
  EXPECT_EQ(folder, version.path());
  EXPECT_TRUE(namesIn(temporary.path()).empty()) << "a folder is not copied";

  ASSERT_TRUE(playFolderOf(version.file("v.zip"), NAMES, folder, error)) << error;
  EXPECT_EQ(fs::path(folder).parent_path(), fs::path(temporary.path()));
  EXPECT_EQ(readFileText(folder + "/keys.dat"), "zipped");
  removeVersionFolder();

  EXPECT_FALSE(playFolderOf(version.file("bad.zip"), NAMES, folder, error));
  // playFolderOf puts the path it was given before the reason of the zip reader.
  EXPECT_EQ(error, version.file("bad.zip") +
                       ": entry '../keys.dat' leaves its folder (\"..\"); a version holds its "
                       "files by name only");
  EXPECT_FALSE(playFolderOf(version.file("none"), NAMES, folder, error));
  EXPECT_EQ(error, version.file("none") + ": No such file or directory");
  EXPECT_TRUE(namesIn(temporary.path()).empty()) << "nothing laid for a refused zip";
}

// A folder with some of the show's files missing is filled from the show's
// own as a zip is: its own files copied beside them, and left alone when the
// laid folder goes.
TEST(VersionFolder, AFolderWithSomeFilesMissingIsFilledFromTheShowsOwn) {
  TempFolder own;
  for (const std::string& name : NAMES)
    own.write(name, "own " + name);
  TempFolder version;
  version.write("keys.dat", std::string("mine"));
  TempFolder temporary;
  EnvironmentSetting setting("TMPDIR", temporary.path());
  // playFolderOf takes no folder for the show's own files, so the test names it through the
  // environment; layVersionFolder gets it as an argument.
  EnvironmentSetting data("ZEBRANIUM_DATA", own.path());
  std::string folder;
  std::string error;
  ASSERT_TRUE(playFolderOf(version.path(), NAMES, folder, error)) << error;
  EXPECT_EQ(fs::path(folder).parent_path(), fs::path(temporary.path()));
  std::vector<std::string> sorted = NAMES;
  std::sort(sorted.begin(), sorted.end());
  // One file from the version and three from the show make up the full set, each name once.
  EXPECT_EQ(namesIn(folder), sorted);
  EXPECT_EQ(readFileText(folder + "/keys.dat"), "mine");
  EXPECT_EQ(readFileText(folder + "/title1.dat"), "own title1.dat");
  EXPECT_EQ(readFileText(folder + "/demo.s3m"), "own demo.s3m");
  removeVersionFolder();
  EXPECT_TRUE(namesIn(temporary.path()).empty());
  // The laid keys.dat was a copy, so removing the laid folder must not reach back into the
  // version's own.
  EXPECT_EQ(readFileText(version.file("keys.dat")), "mine") << "the version's own file stays";

  // A file past what a zip's may hold is refused as it would be there.
  fs::resize_file(version.file("keys.dat"), (size_t{16} << 20) + 1);
  EXPECT_FALSE(playFolderOf(version.path(), NAMES, folder, error));
  // The folder comes first and then the full path of the file at fault, here one byte over the
  // limit at 16777217.
  EXPECT_EQ(error, version.path() + ": " + version.file("keys.dat") +
                       ": larger than the 16 MiB a version's file may hold");
  EXPECT_TRUE(namesIn(temporary.path()).empty());

  // None of the show's files: it plays as it stands, and the show says what
  // it lacks.
  TempFolder none;
  ASSERT_TRUE(playFolderOf(none.path(), NAMES, folder, error)) << error;
  EXPECT_EQ(folder, none.path());
}

} // namespace
