// SPDX-License-Identifier: GPL-2.0-or-later
// A settings file read and written back as the user left it: comments,
// blanks, unknown keys and damaged lines where they were; a change in its
// own line; what cannot be a settings file refused, never waited on.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/settings_file.h"
#include "support/test_machine.h"

namespace {

// Binary mode keeps every byte as it is on disk. A file that cannot be opened reads as an empty
// text.
std::string readBack(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// One text goes through parse, lookup, change and format, so the checks share the same file value
// and the later ones build on the earlier changes.
TEST(SettingsFile, ChangesReplaceTheirOwnLineAndLeaveEveryOtherAsItWas) {
  const std::string text = "# kept\n"
                           "   volume   =  -6 dB  \n"
                           "\n"
                           "  # indented, kept\n"
                           "look=crt\n"
                           "unknown.key = some value # not a comment\n"
                           "look = sharp\n"
                           "no equals sign here\n"
                           "last line without its newline";
  std::vector<SettingsProblem> problems;
  SettingsFile file = parseSettings(text, problems);
  ASSERT_EQ(problems.size(), 2u);
  // Lines are counted from 1, with blank lines and comments included: the damaged ones are the
  // eighth and ninth of the text.
  EXPECT_EQ(problems[0].line, 8);
  EXPECT_EQ(problems[0].message, "no \"=\" in \"no equals sign here\"");
  EXPECT_EQ(problems[1].line, 9);
  // An absent key gives a null pointer, so this check has to stop the test before the pointer is
  // followed.
  ASSERT_NE(settingValue(file, "volume"), nullptr);
  // Blanks around the value are dropped, the one inside it stays.
  EXPECT_EQ(*settingValue(file, "volume"), "-6 dB");
  // A # starts a comment only as the first thing on a line after blanks; later it belongs to the
  // value.
  EXPECT_EQ(*settingValue(file, "unknown.key"), "some value # not a comment");
  EXPECT_EQ(*settingValue(file, "look"), "sharp") << "the last line of a key counts";
  EXPECT_EQ(settingValue(file, "mute"), nullptr);
  // The last line gains the newline it lacked, the one difference from the text read.
  EXPECT_EQ(formatSettings(file), text + "\n") << "unchanged, every line as it was";

  // Changes the second look line, the one that counts, and leaves look=crt above it alone.
  setSetting(file, "look", "smooth");
  setSetting(file, "volume", "-6 dB"); // the same value: its line as the user wrote it
  // The key is not in the file yet, so its line is added at the end.
  setSetting(file, "mute", "yes");
  EXPECT_EQ(formatSettings(file), "# kept\n"
                                  "   volume   =  -6 dB  \n"
                                  "\n"
                                  "  # indented, kept\n"
                                  "look=crt\n"
                                  "unknown.key = some value # not a comment\n"
                                  "look = smooth\n"
                                  "no equals sign here\n"
                                  "last line without its newline\n"
                                  "mute = yes\n");
}

TEST(SettingsFile, KeysAreNamesOfLettersDigitsAndDots) {
  const struct {
    const char* line;
    const char* problem; // "" when taken
  } table[] = {
      {"look = crt", ""},
      {"window-size_2.x = 1", ""},
      {"= crt", "\"\" is no name of a setting"},
      {"two words = 1", "\"two words\" is no name of a setting"},
      {"volume", "no \"=\" in \"volume\""},
      {"\t# a comment = with an equals sign", ""},
      {"key =", ""}, // an empty value is a value
  };
  for (const auto& row : table) {
    std::vector<SettingsProblem> problems;
    // The parsed settings are dropped; only the reported problems matter here.
    parseSettings(row.line, problems);
    EXPECT_EQ(problems.empty() ? "" : problems[0].message, row.problem) << row.line;
  }
}

TEST(SettingsFile, WhatCannotBeASettingsFileIsRefusedAndAMissingOneIsEmpty) {
  TempFolder folder;
  // Starts filled, so the empty text below shows that a missing file clears it.
  std::string text = "left over";
  std::string error;
  EXPECT_TRUE(readSettingsText(folder.file("none"), text, error));
  EXPECT_EQ(text, "");

  folder.write("good", std::string("look = crt\n"));
  EXPECT_TRUE(readSettingsText(folder.file("good"), text, error));
  EXPECT_EQ(text, "look = crt\n");

  std::filesystem::create_directory(folder.file("folder"));
  ASSERT_EQ(mkfifo(folder.file("fifo").c_str(), 0600), 0);
  // One byte over the limit, the smallest size that must be refused.
  folder.write("large", std::string(SETTINGS_FILE_LIMIT + 1, 'x'));
  // The length is given because a literal would otherwise end at its first NUL: 11 characters of
  // text and 2 NULs make 13.
  folder.write("binary", std::string("look = crt\n\0\0", 13));
  const struct {
    const char* name;
    const char* why;
  } refused[] = {{"folder", "not a regular file"},
                 {"fifo", "not a regular file"}, // opened without waiting for a writer
                 {"large", "larger than 64 KiB"},
                 {"binary", "not a text file (it holds a NUL byte)"}};
  for (const auto& r : refused) {
    error.clear();
    EXPECT_FALSE(readSettingsText(folder.file(r.name), text, error)) << r.name;
    EXPECT_EQ(error, folder.file(r.name) + ": " + r.why);
    // A refusal empties text too; before the first row it still holds what was read from good.
    EXPECT_EQ(text, "");
  }
}

TEST(SettingsFile, IsWrittenWholeIntoAFolderMadeForIt) {
  TempFolder folder;
  // Neither config nor zebranium exists yet, so two levels of folders have to be made.
  const std::string path = folder.file("config/zebranium/settings");
  std::string error;
  ASSERT_TRUE(writeSettingsText(path, "look = crt\n", error)) << error;
  EXPECT_EQ(readBack(path), "look = crt\n");
  ASSERT_TRUE(writeSettingsText(path, "look = sharp\n", error)) << error;
  EXPECT_EQ(readBack(path), "look = sharp\n");
  // A folder that cannot be written: the old file stays as it was.
  if (geteuid() != 0) {
    // 0500 allows reading and entering but not creating, so no new file can be made beside the old
    // one. Root is not held back by these bits, hence the condition.
    chmod(folder.file("config/zebranium").c_str(), 0500);
    EXPECT_FALSE(writeSettingsText(path, "look = smooth\n", error));
    EXPECT_EQ(readBack(path), "look = sharp\n");
    // Gives the write permission back, or an unprivileged user could not remove the folder's
    // contents afterwards.
    chmod(folder.file("config/zebranium").c_str(), 0700);
  }
  // Where the folder would be there is a file.
  folder.write("plain", std::string("x"));
  EXPECT_FALSE(writeSettingsText(folder.file("plain/settings"), "look = crt\n", error));
  // The message has to start with the path of plain; the rest of it is left open.
  EXPECT_EQ(error.rfind(folder.file("plain"), 0), 0u) << error;
}

} // namespace
