// SPDX-License-Identifier: GPL-2.0-or-later
// Where the window's screenshots go: the setting, else the user's pictures
// folder as the XDG user dirs name it, else ~/Pictures; made when needed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/pc/machine.h"
#include "platform/viewer/screenshot.h"
#include "support/environment_setting.h"
#include "support/test_machine.h"

namespace {

// One set of places the folder can be named in, and the folder that must win. The name becomes
// part of the test's name, so it may hold only letters, digits and underscores.
struct FolderCase {
  const char* name;
  const char* screenshots;  // ZEBRANIUM_SCREENSHOTS, or null
  const char* picturesEnv;  // XDG_PICTURES_DIR, or null
  const char* userDirsLine; // the line in ~/.config/user-dirs.dirs, or null for no file
  const char* expected;     // below HOME, or absolute
};

class ScreenshotFolder : public testing::TestWithParam<FolderCase> {};

// Builds a home folder of its own and sets all four variables, so the settings of whoever runs the
// test don't decide the result.
TEST_P(ScreenshotFolder, FollowsTheSettingThenTheUsersPicturesFolder) {
  const FolderCase& c = GetParam();
  TempFolder home;
  std::filesystem::create_directories(home.file(".config"));
  // The line for the pictures comes after a comment and another folder's entry, so the reader has
  // to pass over both to find it.
  if (c.userDirsLine)
    home.write(".config/user-dirs.dirs", std::string("# written by xdg-user-dirs-update\n") +
                                             "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n" +
                                             c.userDirsLine + "\n");
  const EnvironmentSetting homeSetting("HOME", home.path());
  // With no config folder named, the XDG rule falls back to .config under HOME, where the file was
  // just written.
  const EnvironmentSetting config("XDG_CONFIG_HOME", nullptr);
  const EnvironmentSetting screenshots("ZEBRANIUM_SCREENSHOTS", c.screenshots);
  const EnvironmentSetting pictures("XDG_PICTURES_DIR", c.picturesEnv);
  // The temporary home's path is known only at run time, so a case gives the part below it:
  // "Bilder/zebranium" is put under home, while "/srv/shots" is taken as it stands.
  const std::string expected = c.expected[0] == '/' ? c.expected : home.file(c.expected);
  EXPECT_EQ(screenshotFolder(), expected);
}

// The first case sets all three sources, and its folder is used as given, with no zebranium added;
// the pictures folders get that subfolder. A user dir that is HOME itself counts as no pictures
// folder, so "$HOME/" ends at Pictures/zebranium.
INSTANTIATE_TEST_SUITE_P(
    Settings, ScreenshotFolder,
    testing::Values(FolderCase{"TheSettingWins", "/srv/shots", "/pics",
                               "XDG_PICTURES_DIR=\"$HOME/Bilder\"", "/srv/shots"},
                    FolderCase{"TheUserDirsFile", nullptr, nullptr,
                               "XDG_PICTURES_DIR=\"$HOME/Bilder\"", "Bilder/zebranium"},
                    FolderCase{"AnAbsoluteUserDir", nullptr, nullptr,
                               "XDG_PICTURES_DIR=\"/data/photos\"", "/data/photos/zebranium"},
                    FolderCase{"TheEnvironmentFirst", nullptr, "/pics",
                               "XDG_PICTURES_DIR=\"$HOME/Bilder\"", "/pics/zebranium"},
                    FolderCase{"NoUserDirs", nullptr, nullptr, nullptr, "Pictures/zebranium"},
                    FolderCase{"PicturesSetToHome", nullptr, nullptr, "XDG_PICTURES_DIR=\"$HOME/\"",
                               "Pictures/zebranium"}),
    [](const testing::TestParamInfo<FolderCase>& p) { return std::string(p.param.name); });

TEST(Screenshot, TheFolderIsMadeWhenNeededAndNumbersGoOn) {
  startTestMachine();
  TempFolder home;
  // Neither Pictures nor zebranium exists yet in the new home, so the first call has to make both
  // levels.
  const std::string folder = home.file("Pictures/zebranium");
  std::string error;
  EXPECT_EQ(writeScreenshot(folder, 640, 480, error), folder + "/zebranium-001.png") << error;
  // The same folder again: 001 is taken, so the second screenshot gets 002 and the first is kept.
  EXPECT_EQ(writeScreenshot(folder, 640, 480, error), folder + "/zebranium-002.png") << error;
  EXPECT_TRUE(std::filesystem::exists(folder + "/zebranium-002-shown.png"));
  // A plain file where a parent folder would have to be, so the folder below it can't be made.
  home.write("file", std::string("x"));
  EXPECT_EQ(writeScreenshot(home.file("file/zebranium"), 640, 480, error), "");
  // The message must name the path as well as the system's reason, so the user can tell which
  // folder failed.
  EXPECT_NE(error.find("file/zebranium: Not a directory"), std::string::npos) << error;
}

} // namespace
