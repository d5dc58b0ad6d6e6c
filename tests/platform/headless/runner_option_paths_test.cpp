// SPDX-License-Identifier: GPL-2.0-or-later
// The runner's output options meet the errors real paths meet without an
// exception escaping the parser: a name too long for the file system, a loop
// of symbolic links, a link into a folder that is not there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/headless/runner_options.h"
#include "support/test_machine.h"

namespace {

TEST(RunnerOptionPaths, PathErrorsAreAnsweredNotThrown) {
  TempFolder folder;
  std::filesystem::create_symlink(folder.file("loop"), folder.file("loop"));
  std::filesystem::create_symlink(folder.file("none/out"), folder.file("nowhere"));
  const std::vector<std::string> paths = {folder.file(std::string(300, 'n')), folder.file("loop"),
                                          folder.file("loop/out"), folder.file("nowhere")};
  for (const char* option : {"--frames", "--trace", "--wav", "--video"}) {
    for (const std::string& path : paths) {
      SCOPED_TRACE(std::string(option) + " " + path.substr(folder.path().size()));
      RunnerOptions options;
      std::string error;
      bool parsed = false;
      EXPECT_NO_THROW(parsed = parseRunnerOptions({option, path}, options, error));
      if (!parsed) {
        EXPECT_NE(error.find(option), std::string::npos) << error;
      }
    }
  }
}

} // namespace
