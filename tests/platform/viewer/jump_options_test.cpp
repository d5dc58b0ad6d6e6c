// SPDX-License-Identifier: GPL-2.0-or-later
// The window's --part, --at, --loop and --keys-out, taken from among the
// arguments it ignores.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/viewer/jump_options.h"

namespace {

// The tests give the parts' indexes from 0, while the error message numbers them from 1.
const std::vector<std::string> PARTS = {"Start-up",    "Title pictures",  "Sprite sequence",
                                        "Fly-through", "Closing picture", "Credits"};

// Builds an argv as main would get it, with a program name first and a null pointer last. The name
// goes in before the pointers are taken, because inserting moves the strings they point into. args
// is a copy of its own and outlives the call.
bool parse(std::vector<std::string> args, JumpOptions& options, std::string& error) {
  args.insert(args.begin(), "zebranium");
  std::vector<char*> argv;
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  return jumpOptionsIn(static_cast<int>(args.size()), argv.data(), PARTS, options, error);
}

TEST(JumpOptions, TakesEachOptionAmongIgnoredArguments) {
  JumpOptions options;
  std::string error;
  ASSERT_TRUE(parse({"demo", "--part", "sprite sequence", "/x", "--loop", "--keys-out", "k.txt"},
                    options, error))
      << error;
  // The name matches whatever its case, and the third part has index 2.
  EXPECT_EQ(options.startPart, 2);
  // A negative start means that no --at was given, just as -1 means no --part below.
  EXPECT_LT(options.startSeconds, 0);
  EXPECT_TRUE(options.loop);
  // A relative file name is made absolute against the folder current at the time of parsing.
  EXPECT_EQ(options.keysOut, (std::filesystem::current_path() / "k.txt").string());

  JumpOptions at;
  ASSERT_TRUE(parse({"--at", "61.5"}, at, error)) << error;
  EXPECT_EQ(at.startSeconds, 61.5);
  EXPECT_EQ(at.startPart, -1);
  EXPECT_FALSE(at.loop);
  EXPECT_EQ(at.keysOut, "");
}

TEST(JumpOptions, RefusesWhatItCannotTake) {
  // A number of seconds is plain digits with an optional fraction: exponents, nan, signs and units
  // are refused, even where a general number parser would take them. In the last case each option
  // is good alone, and only the pair is refused.
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--part"}, "--part needs a value"},
      {{"--part", "intro"},
       "--part: 'intro' is none of the show's parts (1 Start-up, 2 Title pictures, 3 Sprite "
       "sequence, 4 Fly-through, 5 Closing picture, 6 Credits)"},
      {{"--at", "-1"}, "--at: '-1' is not a number of seconds"},
      {{"--at", "1e9"}, "--at: '1e9' is not a number of seconds"},
      {{"--at", "nan"}, "--at: 'nan' is not a number of seconds"},
      {{"--at", "5s"}, "--at: '5s' is not a number of seconds"},
      {{"--at", ""}, "--at: '' is not a number of seconds"},
      {{"--keys-out", "-"}, "--keys-out: '-' is not a file name"},
      {{"--keys-out"}, "--keys-out needs a value"},
      {{"--part", "2", "--at", "3"}, "--part and --at both say where to start: give one"},
  };
  for (const auto& c : cases) {
    // Fresh options for each case, so that a start set by one cannot clash with the next.
    JumpOptions options;
    std::string error;
    EXPECT_FALSE(parse(c.args, options, error)) << c.args[0];
    EXPECT_EQ(error, c.error);
  }
}

} // namespace
