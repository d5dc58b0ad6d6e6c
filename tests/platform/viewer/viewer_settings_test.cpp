// SPDX-License-Identifier: GPL-2.0-or-later
// The viewer's settings as the file holds them: each value taken or refused
// with what it can be, unknown keys told, and every value the window writes
// read back as written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/viewer/viewer_keys.h"
#include "platform/viewer/viewer_settings.h"
#include "support/environment_setting.h"

namespace {

// Text goes through two stages: parseSettings splits it, then readViewerSettings judges the
// values. Both report into the caller's vector, the first stage before the second because an
// argument is evaluated before the call. Nothing here empties the vector, so a caller that uses it
// twice must clear it in between.
ViewerSettings read(const std::string& text, std::vector<SettingsProblem>& problems) {
  return readViewerSettings(parseSettings(text, problems), problems);
}

// A refused row gives only the start of its message, so the full text of what a setting can be is
// spelt out in one row per setting and the other rows stop after the value.
TEST(ViewerSettings, EachValueIsTakenOrRefusedWithWhatItCanBe) {
  const struct {
    const char* line;
    const char* problem; // the start of it; "" when taken
  } table[] = {
      {"volume = -6 dB", ""},
      {"volume = -6dB", ""},
      {"volume = -45", ""},
      {"volume = off", ""},
      {"volume = 0 dB", ""},
      {"volume = -4 dB",
       "volume is \"-4 dB\"; it can be 0 dB down to -45 dB in steps of 3, or off"},
      {"volume = 3 dB", "volume is \"3 dB\""},
      {"volume = -48", "volume is \"-48\""},
      {"volume = loud", "volume is \"loud\""},
      {"mute = yes", ""},
      {"mute = off", ""},
      {"mute = maybe", "mute is \"maybe\"; it can be yes or no"},
      {"fullscreen = true", ""},
      {"fullscreen = YES", "fullscreen is \"YES\""},
      {"window = 960x720", ""},
      {"window = 319x240", "window is \"319x240\"; it can be WIDTHxHEIGHT, at least 320x240"},
      {"window = 960 x 720", "window is \"960 x 720\""},
      {"window = 99999x720", "window is \"99999x720\""},
      {"position = -1920,0", ""},
      {"position = 10;20", "position is \"10;20\"; it can be X,Y on the desktop"},
      {"display = 1", ""},
      {"display = -1", "display is \"-1\"; it can be the number of a display, 0 for the first"},
      {"look = crt", ""},
      {"look = CRT", "look is \"CRT\"; it can be sharp, smooth or crt"},
      {"colour = green", "no setting is called \"colour\"; it is kept as it is"},
  };
  for (const auto& row : table) {
    // Made anew for each row, so that a problem from one line cannot fail the next.
    std::vector<SettingsProblem> problems;
    read(row.line, problems);
    const std::string got = problems.empty() ? "" : problems[0].message;
    // rfind with position 0 can match only at the very start, which makes this a prefix test:
    // "volume is \"3 dB\"" passes whatever follows it.
    EXPECT_EQ(got.rfind(row.problem, 0), 0u) << row.line << ": " << got;
    // An empty prefix matches every message, so the rows that must be taken need this second
    // check; without it a wrongly refused value would pass.
    if (!*row.problem) {
      EXPECT_TRUE(problems.empty()) << row.line;
    }
  }
}

TEST(ViewerSettings, WhatTheWindowWritesReadsBackAsItWas) {
  // With steps of 3 this runs 0, -3, -6 and so on. VOLUME_OFF is itself tried only while it lies a
  // whole number of steps below 0; that last round is the one that covers silence, so keep the two
  // constants in step.
  for (int db = 0; db >= VOLUME_OFF; db -= VOLUME_STEP_DB) {
    std::vector<SettingsProblem> problems;
    const ViewerSettings s = read("volume = " + volumeSetting(db), problems);
    EXPECT_TRUE(problems.empty()) << db;
    EXPECT_TRUE(s.hasVolume);
    EXPECT_EQ(s.volumeDb, db);
  }
  std::vector<SettingsProblem> problems;
  // All the other settings go in as one text, one to a line, so this also shows that they do not
  // disturb each other.
  const ViewerSettings s =
      read("mute = " + yesNoSetting(true) + "\nfullscreen = " + yesNoSetting(false) +
               "\nwindow = " + sizeSetting(1280, 960) + "\nposition = " + positionSetting(-5, 30) +
               "\ndisplay = 2\nlook = " + pictureLookName(PictureLook::Crt),
           problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_TRUE(s.hasMute && s.mute);
  // The has flag is what tells a written "no" from a setting that is absent: fullscreen must be
  // present and false.
  EXPECT_TRUE(s.hasFullscreen && !s.fullscreen);
  EXPECT_TRUE(s.hasWindow);
  EXPECT_EQ(s.width, 1280);
  EXPECT_EQ(s.height, 960);
  EXPECT_TRUE(s.hasPosition);
  // A negative x is a real place, on a display to the left of the desktop's origin, so it must
  // survive with its sign.
  EXPECT_EQ(s.x, -5);
  EXPECT_EQ(s.y, 30);
  EXPECT_TRUE(s.hasDisplay);
  EXPECT_EQ(s.display, 2);
  EXPECT_TRUE(s.hasLook);
  EXPECT_EQ(s.look, PictureLook::Crt);
  // A new file's own words are comments only.
  problems.clear();
  // Read through the same two stages as a user's file: a line of the new file that was not a
  // comment would show up as a problem or as a has flag.
  const ViewerSettings none = read(newSettingsText(), problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_FALSE(none.hasVolume || none.hasLook || none.hasWindow);
}

TEST(ViewerSettings, TheFileIsInTheUsersConfigFolder) {
  // A null stands for a variable that is not set. A relative XDG_CONFIG_HOME counts as not set and
  // HOME is used; with neither there is no path, and the answer is empty.
  const struct {
    const char* config;
    const char* home;
    const char* path;
  } table[] = {{"/xdg", "/home/u", "/xdg/zebranium/settings"},
               {nullptr, "/home/u", "/home/u/.config/zebranium/settings"},
               {"relative/ignored", "/home/u", "/home/u/.config/zebranium/settings"},
               {nullptr, nullptr, ""}};
  for (const auto& row : table) {
    // Both are named objects, not temporaries, so they last until the path has been asked for at
    // the end of the row.
    const EnvironmentSetting config("XDG_CONFIG_HOME", row.config);
    const EnvironmentSetting home("HOME", row.home);
    EXPECT_EQ(viewerSettingsPath(), row.path);
  }
}

} // namespace
