// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/viewer/screenshot.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "platform/files/png_files.h"
#include "platform/viewer/picture_scaler.h"
#include "platform/viewer/screen_picture.h"

namespace {

std::string setting(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// XDG_PICTURES_DIR as the user-dirs file sets it: "$HOME/..." or a path.
std::string picturesFromUserDirs(const std::string& home) {
  std::string config = setting("XDG_CONFIG_HOME");
  if (config.empty())
    config = home + "/.config";
  std::ifstream file(config + "/user-dirs.dirs");
  std::string line;
  while (std::getline(file, line)) {
    const std::string key = "XDG_PICTURES_DIR=";
    if (line.compare(0, key.size(), key) != 0)
      continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    if (value.compare(0, 5, "$HOME") == 0)
      value = home + value.substr(5);
    // A pictures folder set to the home folder itself means none.
    if (!value.empty() && value.front() == '/' && value != home && value != home + "/")
      return value;
    return "";
  }
  return "";
}

} // namespace

std::string screenshotFolder() {
  const std::string chosen = setting("ZEBRANIUM_SCREENSHOTS");
  if (!chosen.empty())
    return chosen;
  const std::string home = setting("HOME");
  std::string pictures = setting("XDG_PICTURES_DIR");
  if (pictures.empty())
    pictures = picturesFromUserDirs(home);
  if (pictures.empty())
    pictures = (home.empty() ? std::string(".") : home) + "/Pictures";
  return pictures + "/zebranium";
}

std::string writeScreenshot(const std::string& folder, int width, int height, std::string& error,
                            PictureLook look) {
  if (!folder.empty()) {
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made) {
      error = folder + ": " + made.message();
      return std::string();
    }
  }
  const std::string base = folder.empty() ? std::string() : folder + "/";
  std::string raw;
  std::string shown;
  for (int n = 1; n < 100000; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "zebranium-%03d", n);
    raw = base + name + ".png";
    shown = base + name + "-shown.png";
    struct stat info;
    if (stat(raw.c_str(), &info) != 0 && stat(shown.c_str(), &info) != 0)
      break;
  }
  ScreenPicture picture;
  takeScreenPicture(picture);
  if (width <= 0 || height <= 0) {
    width = 640;
    height = 480;
  }
  std::vector<uint8_t> rgb;
  drawPictureRgb(picture, width, height, rgb, look);
  if (!writeIndexedPng(raw, picture.width, picture.height, picture.rows, picture.palette,
                       picture.colourCount, error) ||
      !writePng(shown, width, height, rgb.data(), error))
    return std::string();
  return raw;
}
