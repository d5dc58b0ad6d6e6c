#include "platform/viewer/screenshot.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/viewer/picture_scaler.h"
#include "platform/viewer/png_files.h"
#include "platform/viewer/screen_picture.h"

std::string writeScreenshot(const std::string& folder, int width, int height, std::string& error) {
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
  drawPictureRgb(picture, width, height, rgb);
  if (!writeIndexedPng(raw, picture.width, picture.height, picture.rows, picture.palette,
                       picture.colourCount, error) ||
      !writePng(shown, width, height, rgb.data(), error))
    return std::string();
  return raw;
}
