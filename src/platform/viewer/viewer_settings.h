// SPDX-License-Identifier: GPL-2.0-or-later
// What the viewer remembers between runs, as the settings file holds it
// ($XDG_CONFIG_HOME/zebranium/settings): the volume and mute, fullscreen,
// the window's size, place and display, and the look. The window keeps it
// in that file, the page the same text in its storage.
#pragma once

#include <string>
#include <vector>

#include "platform/files/settings_file.h"
#include "platform/viewer/picture_scaler.h"

// The keys of the file.
constexpr const char* SETTING_VOLUME = "volume";         // "-6 dB", "0 dB", "off"
constexpr const char* SETTING_MUTE = "mute";             // yes, no
constexpr const char* SETTING_FULLSCREEN = "fullscreen"; // yes, no
constexpr const char* SETTING_WINDOW = "window";         // 960x720
constexpr const char* SETTING_POSITION = "position";     // 100,50
constexpr const char* SETTING_DISPLAY = "display";       // 0 for the first
constexpr const char* SETTING_LOOK = "look";             // sharp, smooth, crt

// The smallest window, and the largest edge taken from a file.
constexpr int WINDOW_MIN_WIDTH = 320;
constexpr int WINDOW_MIN_HEIGHT = 240;
constexpr int WINDOW_MAX_EDGE = 16384;

// Each value with whether the file set it.
struct ViewerSettings {
  bool hasVolume = false;
  int volumeDb = 0;
  bool hasMute = false;
  bool mute = false;
  bool hasFullscreen = false;
  bool fullscreen = false;
  bool hasWindow = false;
  int width = 0;
  int height = 0;
  bool hasPosition = false;
  int x = 0;
  int y = 0;
  bool hasDisplay = false;
  int display = 0;
  bool hasLook = false;
  PictureLook look = PictureLook::Smooth;
};

// The values of file's known keys. A value that cannot be taken, and a key
// that is none of these (kept, all the same), each give a problem.
ViewerSettings readViewerSettings(const SettingsFile& file, std::vector<SettingsProblem>& problems);

// A value as the file writes it.
std::string volumeSetting(int db);
std::string yesNoSetting(bool on);
std::string sizeSetting(int width, int height);
std::string positionSetting(int x, int y);

// "WIDTHxHEIGHT" of at least WINDOW_MIN_WIDTH x WINDOW_MIN_HEIGHT; false
// with what it can be. The window's --window takes the same.
bool parseWindowSize(const std::string& value, int& width, int& height, std::string& error);

// What a new settings file starts with: a comment that says what it is and
// what each key can be.
std::string newSettingsText();

// Where the window's settings are: "<settings folder>/zebranium/settings"
// ($XDG_CONFIG_HOME or ~/.config; the roaming application data on Windows),
// "" when there is no such folder.
std::string viewerSettingsPath();
