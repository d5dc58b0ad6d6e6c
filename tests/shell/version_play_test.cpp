// SPDX-License-Identifier: GPL-2.0-or-later
// --data DIR|ZIP on the window (its one option; every other argument still
// ignored) and on the runner: a hostile zip refused before any window or run,
// a zip played from a private folder that is gone when the program ends.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/versions/data_option.h"
#include "support/test_machine.h"
#include "support/zip_builder.h"

namespace {

namespace fs = std::filesystem;

const std::string NO_SOUND = "pgdn@0.2,enter@0.4";

TEST(DataOption, TheLastDataCountsAndEveryOtherArgumentIsIgnored) {
  const struct {
    std::vector<const char*> args;
    bool ok;
    std::string data;
  } table[] = {
      {{}, true, ""},
      {{"--fullscreen", "file.txt"}, true, ""},
      {{"--data", "mine"}, true, "mine"},
      {{"-x", "--data", "v.zip", "other"}, true, "v.zip"},
      {{"--data", "a", "--data", "b"}, true, "b"},
      {{"--data=mine"}, true, ""}, // not the option: ignored, as any other
      {{"--data"}, false, ""},
      {{"--data", ""}, false, ""},
      {{"--data", "a", "--data"}, false, ""},
  };
  for (const auto& c : table) {
    std::vector<char*> argv = {const_cast<char*>("zebranium")};
    for (const char* a : c.args)
      argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    std::string data = "stale";
    std::string error;
    EXPECT_EQ(dataOptionIn(static_cast<int>(argv.size()) - 1, argv.data(), data, error), c.ok)
        << c.args.size();
    if (c.ok)
      EXPECT_EQ(data, c.data);
    else
      EXPECT_EQ(error, "--data needs a folder or a zip");
  }
}

// A hostile zip, or --data without a value, is refused with status 2 before
// the window opens: with no display at all the message is the refusal's.
TEST(VersionPlay, TheWindowRefusesBeforeOpeningAWindow) {
  TempFolder folder;
  folder.write("leaves.zip", buildZip({zipEntry("../keys.dat", bytesOf("q"))}));
  folder.write("notes.zip", buildZip({zipEntry("notes.txt", bytesOf("q"))}));
  folder.write("picture.zip", bytesOf("\x89PNG\r\n\x1a\n........................"));
  const std::vector<std::string> noDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=dummy",
                                              "SDL_AUDIODRIVER=dummy"};
  const struct {
    std::vector<std::string> args;
    std::string err;
  } table[] = {
      {{"--data"}, "zebranium: --data needs a folder or a zip\nusage: zebranium "},
      {{"--frobnicate", "--data", "leaves.zip"},
       "zebranium: --data leaves.zip: entry '../keys.dat' leaves its folder (\"..\"); a version "
       "holds its files by name only\n"},
      {{"--data", "notes.zip"},
       "zebranium: --data notes.zip: entry 'notes.txt' is none of the "
       "show's files (title1.dat, "},
      {{"--data", "picture.zip"}, "zebranium: --data picture.zip: not a zip file\n"},
      {{"--data", "none.zip"}, "zebranium: --data none.zip: No such file or directory\n"},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.args.back());
    std::vector<std::string> limited = {"60", std::string(ZEBRANIUM_BIN_DIR) + "/zebranium"};
    limited.insert(limited.end(), c.args.begin(), c.args.end());
    const ProgramRun run = runProgramFile("/usr/bin/timeout", limited, folder.path(), noDisplay);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
  }
}

// The window started in the background on SDL's dummy drivers, where it waits
// in the sound dialog for keys that never come.
class BackgroundWindow {
public:
  BackgroundWindow(const std::vector<std::string>& args, const std::string& temporary) {
    pid_ = fork();
    if (pid_ != 0)
      return;
    if (!freopen("/dev/null", "r", stdin) || !freopen("/dev/null", "w", stdout) ||
        !freopen("/dev/null", "w", stderr))
      _exit(126);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("TMPDIR", temporary.c_str(), 1);
    unsetenv("ZEBRANIUM_DATA");
    const std::string program = std::string(ZEBRANIUM_BIN_DIR) + "/zebranium";
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  ~BackgroundWindow() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  BackgroundWindow(const BackgroundWindow&) = delete;
  BackgroundWindow& operator=(const BackgroundWindow&) = delete;

  // The folder the window has entered once it has one other than start
  // (within a minute); "" if it never does.
  std::string folderEntered(const std::string& start) const {
    for (int i = 0; i < 600; ++i) {
      std::error_code ec;
      const fs::path cwd = fs::read_symlink("/proc/" + std::to_string(pid_) + "/cwd", ec);
      if (!ec && cwd != fs::path(start))
        return cwd.string();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
  }
  // The wait status after the signal.
  int endWith(int signal) {
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    ended_ = true;
    return status;
  }

private:
  pid_t pid_ = -1;
  bool ended_ = false;
};

TEST(VersionPlay, TheWindowPlaysAZipFromAPrivateFolderGoneAtTheEnd) {
  TempFolder folder;
  TempFolder temporary;
  folder.write("v.zip", buildZip({zipEntry("mine/", {}), zipEntry("mine/keys.dat", bytesOf("sq")),
                                  zipEntry("mine/title3.dat", bytesOf("a picture"))}));
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    const std::string start = fs::canonical(folder.path()).string();
    ChangeFolder here(start);
    BackgroundWindow window({"--fullscreen", "--data", "v.zip"}, temporary.path());
    const std::string played = window.folderEntered(start);
    ASSERT_FALSE(played.empty()) << "the window never entered a folder of its own";
    EXPECT_EQ(fs::path(played).parent_path(), fs::canonical(temporary.path()));
    // The show's own files, the zip's two in place of theirs.
    EXPECT_EQ(namesIn(played).size(), 10u);
    EXPECT_EQ(readFileText(played + "/keys.dat"), "sq");
    EXPECT_EQ(readFileText(played + "/title3.dat"), "a picture");
    EXPECT_EQ(readFileBytes(played + "/title1.dat"),
              readFileBytes(std::string(ZEBRANIUM_DATA_DIR) + "/title1.dat"));
    const int status = window.endWith(signal);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_TRUE(namesIn(temporary.path()).empty()) << "the laid folder outlived the window";
  }
}

// A folder of all ten files plays where it stands; one with some of them is
// filled from the show's own in a private folder, as a zip is.
TEST(VersionPlay, TheWindowPlaysAFolderWhereItStands) {
  TempFolder version;
  TempFolder temporary;
  for (const auto& entry : fs::directory_iterator(ZEBRANIUM_DATA_DIR))
    fs::copy_file(entry.path(), version.file(entry.path().filename().string()));
  version.write("keys.dat", std::string("sq"));
  const std::string start = fs::current_path().string();
  {
    BackgroundWindow window({"--data", version.path()}, temporary.path());
    EXPECT_EQ(window.folderEntered(start), fs::canonical(version.path()).string());
    window.endWith(SIGTERM);
    EXPECT_TRUE(namesIn(temporary.path()).empty()) << "a folder is not copied";
  }
  fs::remove(version.file("title1.dat"));
  BackgroundWindow window({"--data", version.path()}, temporary.path());
  const std::string laid = window.folderEntered(start);
  EXPECT_EQ(fs::path(laid).parent_path(), fs::canonical(temporary.path()));
  EXPECT_EQ(readFileBytes(laid + "/title1.dat"),
            readFileBytes(std::string(ZEBRANIUM_DATA_DIR) + "/title1.dat"));
  EXPECT_EQ(readFileText(laid + "/keys.dat"), "sq");
  window.endWith(SIGTERM);
  EXPECT_TRUE(namesIn(temporary.path()).empty()) << "the laid folder outlived the window";
}

TEST(VersionPlay, TheRunnerRefusesAHostileZipWithItsReason) {
  TempFolder folder;
  folder.write("link.zip", buildZip({[] {
                 ZipEntrySpec e = zipEntry("keys.dat", bytesOf("/etc/passwd"));
                 e.unixMode = 0120777;
                 return e;
               }()}));
  folder.write("bomb.zip", buildZip({zipZeros("level01.bi2", size_t{80} << 20, 4096)}));
  const struct {
    const char* zip;
    std::string err;
  } table[] = {
      {"link.zip", "zebranium-render: --data link.zip: entry 'keys.dat' is a symbolic link; a "
                   "version holds plain files only\n"},
      {"bomb.zip", "zebranium-render: --data bomb.zip: entry 'level01.bi2' expands past the 4096 "
                   "bytes it declares; refused as a zip bomb\n"},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.zip);
    const ProgramRun run = runProgramOfBuild(
        "zebranium-render", {"--data", c.zip, "--trace", "t.txt"}, folder.path(), {});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "") << "the show did not start";
    EXPECT_EQ(run.err, c.err);
  }
}

TEST(VersionPlay, TheRunnersLaidFolderIsGoneAfterTheRun) {
  TempFolder folder;
  TempFolder temporary;
  // A scene file that is too short: the show stops at the scene and says so,
  // from the laid folder.
  folder.write("v.zip", buildZip({zipEntry("level01.bi2", bytesOf("xx"))}));
  const ProgramRun run =
      runProgramOfBuild("zebranium-render", {"--data", "v.zip", "--keys", NO_SOUND}, folder.path(),
                        {"TMPDIR=" + temporary.path(), "ZEBRANIUM_DATA"});
  EXPECT_NE(run.err.find("level01.bi2"), std::string::npos) << run.err;
  EXPECT_TRUE(namesIn(temporary.path()).empty());
}

} // namespace
