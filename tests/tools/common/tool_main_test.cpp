// SPDX-License-Identifier: GPL-2.0-or-later
// What escapes a tool's work ends it with its name, the reason and status 2;
// what the work says of itself carries the same name.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/common/tool_main.h"
#include "zebranium_version.h"

namespace {

TEST(ToolMain, WhateverEscapesTheWorkEndsWithAMessageAndStatusTwo) {
  struct Case {
    int (*body)(int, char**);
    int status;
    std::string says;
  };
  const Case cases[] = {
      {[](int, char**) -> int { throw std::runtime_error("a.dat: the library gave up"); }, 2,
       "zebranium-x: a.dat: the library gave up\n"},
      {[](int, char**) -> int { throw std::bad_alloc(); }, 2, "zebranium-x: out of memory\n"},
      {[](int, char**) -> int { throw 7; }, 2, "zebranium-x: stopped by an unexpected failure\n"},
      {[](int argc, char**) { return argc; }, 1, ""},
      // What the work itself says, in the running tool's name.
      {[](int, char**) { return toolFail("b.png: cut short"); }, 2,
       "zebranium-x: b.png: cut short\n"},
      {[](int, char**) {
         toolSay("warning: a far face");
         return toolFail("c.dat: No space left on device", 1);
       },
       1, "zebranium-x: warning: a far face\nzebranium-x: c.dat: No space left on device\n"},
  };
  char name[] = "zebranium-x";
  char* argv[] = {name, nullptr};
  for (const Case& k : cases) {
    testing::internal::CaptureStderr();
    const int status = runTool("zebranium-x", "usage: zebranium-x\n", 1, argv, k.body);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, k.status) << k.says;
    EXPECT_EQ(err, k.says);
  }
}

// --help and --version are answered before the work, which never runs, also
// when other arguments come first.
TEST(ToolMain, HelpAndVersionAreAnsweredInsteadOfTheWork) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  // With both options given, the first one is answered.
  const Case cases[] = {
      {{"--help"}, "usage: zebranium-x IN OUT\n"},
      {{"-h"}, "usage: zebranium-x IN OUT\n"},
      {{"in.png", "--version"}, std::string("zebranium-x ") + ZEBRANIUM_VERSION + "\n"},
      {{"--version", "--help"}, std::string("zebranium-x ") + ZEBRANIUM_VERSION + "\n"},
  };
  for (const Case& k : cases) {
    std::vector<std::string> words = {"zebranium-x"};
    words.insert(words.end(), k.args.begin(), k.args.end());
    // These pointers lead into the strings of words, which must not grow or change from here on.
    std::vector<char*> argv;
    for (std::string& w : words)
      argv.push_back(w.data());
    // The closing null is not counted in the argc passed below.
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    const int status =
        runTool("zebranium-x", "usage: zebranium-x IN OUT\n", static_cast<int>(words.size()),
                argv.data(), [](int, char**) -> int { throw std::runtime_error("ran"); });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), k.says);
    EXPECT_EQ(status, 0);
  }
}

} // namespace
