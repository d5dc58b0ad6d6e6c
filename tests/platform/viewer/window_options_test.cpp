// SPDX-License-Identifier: GPL-2.0-or-later
// The window's start options: each taken with its value after it or after
// "="; a value that cannot be taken refused with the reason; every other
// argument ignored, as the show ignored its arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/viewer/window_options.h"

namespace {

struct Parsed {
  bool ok;
  WindowOptions options;
  std::string error;
};

// Builds the argument list as main would get it: the program's name first, a null pointer after
// the last. The strings are taken by value because argv needs writable characters and the name has
// to be put in front.
Parsed parse(std::vector<std::string> args) {
  args.insert(args.begin(), "zebranium");
  // The pointers are collected only after the insert, which moves the strings; ones taken earlier
  // could point at the wrong text.
  std::vector<char*> argv;
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  Parsed p;
  // The count comes from args, not argv, so the closing null is not counted as an argument.
  p.ok = parseWindowOptions(static_cast<int>(args.size()), argv.data(), p.options, p.error);
  return p;
}

TEST(WindowOptions, EachIsTakenAndTheShowsOwnArgumentsAreIgnored) {
  // "--lookup" and "--windows" guard against matching by prefix. Taken as --look, "--lookup sharp"
  // would come after "--look crt" and leave the look sharp; taken as --window, "--windows" would
  // swallow "--data" as its size and be refused.
  Parsed p = parse({"/s", "--fullscreen", "--window", "800x600", "--display=1", "--look", "crt",
                    "--no-settings", "--lookup", "sharp", "--windows", "--data", "x"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_TRUE(p.options.fullscreen);
  EXPECT_TRUE(p.options.hasWindow);
  EXPECT_EQ(p.options.width, 800);
  EXPECT_EQ(p.options.height, 600);
  EXPECT_EQ(p.options.display, 1);
  EXPECT_TRUE(p.options.hasLook);
  EXPECT_EQ(p.options.look, PictureLook::Crt);
  EXPECT_TRUE(p.options.noSettings);

  p = parse({"anything", "at", "all"});
  ASSERT_TRUE(p.ok);
  EXPECT_FALSE(p.options.fullscreen || p.options.hasWindow || p.options.hasLook ||
               p.options.noSettings);
  // There is no has flag for the display: -1 means none was asked for. That is why "--display=-1"
  // is refused below although it is a number.
  EXPECT_EQ(p.options.display, -1);
  // The last of one option counts.
  p = parse({"--look=sharp", "--look=smooth"});
  EXPECT_EQ(p.options.look, PictureLook::Smooth);
}

TEST(WindowOptions, AValueThatCannotBeTakenIsRefusedWithTheReason) {
  // A missing value and an empty one are different errors: "--look" at the end of the line needs a
  // value, while "--look=" has one, the empty text, which is no look.
  const struct {
    std::vector<std::string> args;
    const char* error;
  } table[] = {
      {{"--window"}, "--window needs a value"},
      {{"--window", "big"},
       "--window: \"big\" is no window size; it can be WIDTHxHEIGHT from 320x240 to 16384x16384"},
      {{"--window=200x100"},
       "--window: \"200x100\" is no window size; it can be WIDTHxHEIGHT "
       "from 320x240 to 16384x16384"},
      {{"--display", "second"},
       "--display: \"second\" is no display; it can be 0 for the first, 1, ..."},
      {{"--display=-1"}, "--display: \"-1\" is no display; it can be 0 for the first, 1, ..."},
      {{"--look", "vga"}, "--look: \"vga\" is no look; it can be sharp, smooth or crt"},
      {{"--look="}, "--look: \"\" is no look; it can be sharp, smooth or crt"},
      {{"--look"}, "--look needs a value"},
  };
  for (const auto& row : table) {
    const Parsed p = parse(row.args);
    EXPECT_FALSE(p.ok) << row.args[0];
    // Compared whole, unlike the settings' messages, so any change to the wording has to be made
    // here too.
    EXPECT_EQ(p.error, row.error);
  }
}

} // namespace
