// SPDX-License-Identifier: GPL-2.0-or-later
// What escapes a tool's work ends it with its name, the reason and status 2.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "tool_main.h"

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
  };
  char name[] = "zebranium-x";
  char* argv[] = {name, nullptr};
  for (const Case& k : cases) {
    testing::internal::CaptureStderr();
    const int status = runTool("zebranium-x", 1, argv, k.body);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, k.status) << k.says;
    EXPECT_EQ(err, k.says);
  }
}

} // namespace
