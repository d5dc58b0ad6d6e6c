// SPDX-License-Identifier: GPL-2.0-or-later
// The runner's outputs beyond the table of every program's outputs
// (safe_outputs_test.cpp): whichever option is refused, none of them is
// made; a frames folder that cannot be made is named with its reason; and
// the runner's memory stays flat however long a run idles, which it says
// once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/test_machine.h"
#include "support/video_probe.h"

// The runner of a sanitizer build is built as this test is.
#if defined(__SANITIZE_ADDRESS__)
#define SANITIZED_RUNNER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SANITIZED_RUNNER 1
#endif
#endif

namespace {

const std::string OLD_BYTES = "the bytes that were there before\n";

struct ChildRun {
  int status = -1; // exit status, -1 when a signal ended it
  int signal = 0;
  std::string err;
  long peakKb = 0; // the child's largest resident set
};

// zebranium-render, SIGINT sent once `interruptWhen` holds (asked with what
// the runner has said on standard error so far), for at most two minutes;
// its peak memory from wait4.
ChildRun runRunner(const std::vector<std::string>& args,
                   const std::function<bool(const std::string&)>& interruptWhen = nullptr) {
  TempFolder scratch;
  const std::string errFile = scratch.file("stderr");
  const std::string program = std::string(ZEBRANIUM_BIN_DIR) + "/zebranium-render";
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open("/dev/null", O_WRONLY);
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    signal(SIGINT, SIG_DFL);
    std::vector<char*> raw;
    for (std::string& a : argv)
      raw.push_back(a.data());
    raw.push_back(nullptr);
    execv(program.c_str(), raw.data());
    _exit(127);
  }
  ChildRun run;
  const auto start = std::chrono::steady_clock::now();
  bool interrupted = false;
  int status = 0;
  rusage usage{};
  for (;;) {
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid)
      break;
    if (!interrupted && interruptWhen && interruptWhen(readFileText(errFile))) {
      kill(pid, SIGINT);
      interrupted = true;
    }
    if (std::chrono::steady_clock::now() - start > std::chrono::minutes(2)) {
      kill(pid, SIGKILL);
      run.err = "(killed after two minutes) ";
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  run.peakKb = usage.ru_maxrss;
  run.err += readFileText(errFile);
  return run;
}

// The show's data with a keys.dat that ends before its third mark.
class MarklessData {
public:
  MarklessData() {
    for (const auto& e : std::filesystem::directory_iterator(ZEBRANIUM_DATA_DIR))
      std::filesystem::copy_file(e.path(), folder.file(e.path().filename().string()));
    const std::vector<uint8_t> keys = readFileBytes(std::string(ZEBRANIUM_DATA_DIR) + "/keys.dat");
    std::vector<uint8_t> cut;
    for (uint8_t b : keys) {
      if (b == 'q' && ++marks == 3)
        break;
      cut.push_back(b);
    }
    std::filesystem::remove(folder.file("keys.dat"));
    folder.write("keys.dat", cut);
  }
  const std::string& path() const { return folder.path(); }

private:
  TempFolder folder;
  int marks = 0;
};

struct OutputRow {
  const char* what;
  std::vector<std::string> args; // the output's option, naming `output`
  std::string output;            // a file there before the run
};

class RenderSafeOutputs : public testing::Test {
protected:
  void SetUp() override {
    if (!showDataPresent())
      GTEST_SKIP() << "the show's data is not in " << ZEBRANIUM_DATA_DIR;
  }

  std::vector<OutputRow> rows() const {
    return {
        {"video",
         {"--video", out.file("video/run.mkv"), "--video-size", "64x48"},
         out.file("video/run.mkv")},
        {"wav", {"--wav", out.file("wav/run.wav")}, out.file("wav/run.wav")},
        {"trace", {"--trace", out.file("trace/run.trace")}, out.file("trace/run.trace")},
        {"a frames PNG", {"--frames", out.file("frames")}, out.file("frames/frame-000300.png")},
    };
  }

  // A fresh folder for the row with the old output in it.
  static std::string prepare(const OutputRow& row) {
    const std::string folder = std::filesystem::path(row.output).parent_path().string();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(row.output, std::ios::binary) << OLD_BYTES;
    return folder;
  }

  static std::vector<std::string> withShow(const std::vector<std::string>& args,
                                           const std::string& data = ZEBRANIUM_DATA_DIR) {
    std::vector<std::string> all = {"--data", data, "--keys", SB16_KEYS};
    all.insert(all.end(), args.begin(), args.end());
    return all;
  }

  TempFolder out;
};

TEST_F(RenderSafeOutputs, AnyRefusedOptionLeavesNoneOfTheOutputs) {
  // Each refused after the outputs were named.
  const std::vector<std::vector<std::string>> refusals = {
      {"--until", "0"},
      {"--video-size", "abc"},
      {"--video-size", "0x0"},
      {"--from", "4", "--to", "3"},
  };
  for (const OutputRow& row : rows()) {
    for (const auto& refused : refusals) {
      SCOPED_TRACE(std::string(row.what) + " " + refused[0] + " " + refused[1]);
      const std::string folder = prepare(row);
      const std::vector<std::string> before = namesIn(folder);
      std::vector<std::string> args = row.args;
      const std::string fresh = args[1] + "-new";
      args[1] = fresh;
      if (args[0] != "--video")
        args.insert(args.end(), {"--video", out.file("unmade.mkv")});
      args.insert(args.end(), refused.begin(), refused.end());
      const ChildRun run = runRunner(withShow(args));
      EXPECT_EQ(run.status, 2) << run.err;
      EXPECT_FALSE(std::filesystem::exists(fresh));
      EXPECT_FALSE(std::filesystem::exists(out.file("unmade.mkv")));
      EXPECT_EQ(namesIn(folder), before);
      EXPECT_EQ(readFileText(row.output), OLD_BYTES);
    }
  }
}

TEST_F(RenderSafeOutputs, AFramesFolderThatCannotBeMadeIsNamedWithItsReason) {
  const std::string longName = out.file(std::string(300, 'f'));
  std::filesystem::create_directory_symlink(out.file("loop-a"), out.file("loop-b"));
  std::filesystem::create_directory_symlink(out.file("loop-b"), out.file("loop-a"));
  const struct {
    std::string folder;
    const char* reason;
  } table[] = {
      {longName, "File name too long"},
      {out.file("loop-a/frames"), "Too many levels of symbolic links"},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.reason);
    const ChildRun run = runRunner(withShow({"--frames", row.folder, "--until", "1"}));
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.signal, 0);
    EXPECT_NE(run.err.find("--frames: " + row.folder + ": " + row.reason), std::string::npos)
        << run.err;
  }
}

TEST_F(RenderSafeOutputs, FramesGoOnlyIntoAnEmptyFolder) {
  // Another run's frames (or anything else): refused before the run, so that
  // a run stopped early cannot leave its frames among older ones.
  const struct {
    const char* what;
    std::vector<std::string> names;
  } held[] = {
      {"another run's frames", {"frame-000000.png", "frame-000001.png"}},
      {"a file of the user's", {"notes.txt"}},
  };
  for (const auto& row : held) {
    SCOPED_TRACE(row.what);
    const std::string folder = out.file("held");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (const std::string& name : row.names)
      std::ofstream(folder + "/" + name, std::ios::binary) << OLD_BYTES;
    const ChildRun run = runRunner(
        withShow({"--frames", folder, "--trace", out.file("held.trace"), "--until", "1"}));
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("--frames: " + folder + ": the folder holds files already"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(namesIn(folder), row.names);
    for (const std::string& name : row.names)
      EXPECT_EQ(readFileText(folder + "/" + name), OLD_BYTES);
    EXPECT_FALSE(std::filesystem::exists(out.file("held.trace")));
  }
  // An empty folder that is there already is taken.
  const std::string empty = out.file("empty");
  std::filesystem::create_directories(empty);
  const ChildRun run = runRunner(withShow({"--frames", empty, "--until", "0.1"}));
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_EQ(pngCount(empty), 7u); // the frames that began before 0.1 s
}

TEST_F(RenderSafeOutputs, AnIdleRunKeepsItsMemoryFlatAndSaysOnceThatItWaitsForEscape) {
  const MarklessData data;
  // The sound and the trace go out as they are made.
  auto peakOf = [&](const char* until) {
    const ChildRun run = runRunner(
        withShow({"--until", until, "--wav", "/dev/null", "--trace", "/dev/null"}, data.path()));
    EXPECT_EQ(run.status, 3) << run.err;
    return run;
  };
  const ChildRun minute = peakOf("60");
  const ChildRun hour = peakOf("3600");
  EXPECT_GT(minute.peakKb, 0);
#ifndef SANITIZED_RUNNER
  EXPECT_LT(hour.peakKb - minute.peakKb, 4 * 1024) << minute.peakKb << " KB, then " << hour.peakKb;
#else
  // AddressSanitizer keeps freed memory aside up to its own bound: the
  // counter then measures that.
#endif

  const std::string note = "keys.dat ended before its third mark: the scene now waits for Escape";
  const size_t at = hour.err.find(note);
  ASSERT_NE(at, std::string::npos) << hour.err;
  EXPECT_EQ(hour.err.find(note, at + 1), std::string::npos) << "said more than once";
  EXPECT_NE(hour.err.find("the run stops at the --until bound of 3600 s"), std::string::npos);

  // Unbounded, it tells how to end the run (and is stopped once it has, or
  // after a minute); an Escape to come is no news.
  const ChildRun told =
      runRunner({"--data", data.path(), "--keys", SB16_KEYS},
                [&note, start = std::chrono::steady_clock::now()](const std::string& err) {
                  return err.find(note) != std::string::npos ||
                         std::chrono::steady_clock::now() - start > std::chrono::minutes(1);
                });
  EXPECT_NE(told.err.find(note + " (--until or an esc@ key ends the run)"), std::string::npos)
      << told.err;
  const ChildRun escaped =
      runRunner({"--data", data.path(), "--keys", std::string(SB16_KEYS) + ",esc@90"});
  EXPECT_EQ(escaped.status, 0) << escaped.err;
  EXPECT_EQ(escaped.err.find(note), std::string::npos) << escaped.err;
}

} // namespace
