// SPDX-License-Identifier: GPL-2.0-or-later
// An output of zebranium-render that fails while it is written (a full disk)
// stops the runner with the file's name, the reason and exit status 2.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_machine.h"

namespace {

TEST(RenderWriteFailures, AFullDiskStopsTheRunWithTheFileTheReasonAndStatusTwo) {
  if (!showDataPresent())
    GTEST_SKIP() << "the show's data is not in " << ZEBRANIUM_DATA_DIR;
  if (!std::filesystem::exists("/dev/full"))
    GTEST_SKIP() << "no /dev/full on this machine";
  TempFolder out;
  // Names the runner takes for ordinary files, whose writes land
  // on /dev/full.
  std::filesystem::create_symlink("/dev/full", out.file("full.mkv"));
  std::filesystem::create_symlink("/dev/full", out.file("full.mp4"));
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string named;
  } table[] = {
      {"trace", {"--trace", "/dev/full"}, "/dev/full"},
      {"wav", {"--wav", "/dev/full"}, "/dev/full"},
      {"video mkv",
       {"--video", out.file("full.mkv"), "--video-size", "64x48"},
       out.file("full.mkv")},
      {"video mp4",
       {"--video", out.file("full.mp4"), "--video-size", "64x48"},
       out.file("full.mp4")},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.what);
    std::vector<std::string> args = {
        "--data",  ZEBRANIUM_DATA_DIR,
        "--keys",  "enter@0.5,enter@1,enter@1.5,enter@2,enter@2.5,enter@3",
        "--until", "6"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const ProgramRun run = runProgramOfBuild("zebranium-render", args);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(row.named), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
  }
}

} // namespace
