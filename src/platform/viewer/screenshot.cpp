// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/viewer/screenshot.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/files/os_calls.h"
#include "platform/files/png_files.h"
#include "platform/viewer/picture_scaler.h"
#include "platform/viewer/screen_picture.h"

// Writes the machine's screen as two PNG files under one shared number: the picture in its own
// size and palette, and a scaled RGB drawing of it. The folder is made first, so a failure there
// ends the call before the screen is taken.
std::string screenshotFolder() {
  const std::string chosen = environmentSetting("ZEBRANIUM_SCREENSHOTS");
  if (!chosen.empty())
    return chosen;
  const std::string pictures = picturesFolder();
  return (pictures.empty() ? std::string(".") : pictures) + "/zebranium";
}

std::string writeScreenshot(const std::string& folder, int width, int height, std::string& error,
                            PictureLook look) {
  if (!folder.empty()) {
    std::error_code made;
    std::filesystem::create_directories(pathOf(folder), made);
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
    // Both names must be missing. With 001 to 003 complete and only zebranium-004-shown.png left
    // of the fourth pair, the new pair is numbered 005.
    if (pathKind(raw) == PathKind::Missing && pathKind(shown) == PathKind::Missing)
      break;
  }
  ScreenPicture picture;
  takeScreenPicture(picture);
  // One bad side replaces both: 800x0 becomes 640x480, so the drawing always has an area to fill.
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
