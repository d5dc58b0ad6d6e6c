/*
 * Saves the current screen twice: once as raw indexed pixels and once scaled as the window would
 * show it. Both images come from one captured LivePicture, and a local LiveScaler does the
 * enlargement without touching the window.
 */
#include "platform/live/live_screenshot.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/headless/image_files.h"
#include "platform/live/live_picture.h"

std::string writeLiveScreenshot(int width, int height, std::string& error) {
  const char* folder = std::getenv("ZEBRANIUM_SCREENSHOTS");
  const std::string base = folder && *folder ? std::string(folder) + "/" : std::string();
  std::string raw;
  std::string shown;
  for (int n = 1; n < 100000; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "zebranium-%03d", n);
    raw = base + name + ".png";
    shown = base + name + "-shown.png";
    struct stat info;
    // A number counts as free when stat fails for both names, so a leftover half of a pair also
    // blocks it.
    if (stat(raw.c_str(), &info) != 0 && stat(shown.c_str(), &info) != 0)
      break;
  }
  LivePicture picture;
  takeLivePicture(picture);
  // Without a usable window size, a 4:3 default is drawn.
  if (width <= 0 || height <= 0) {
    width = 640;
    height = 480;
  }
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  LiveScaler scaler;
  scaler.draw(picture, pixels.data(), width, width, height);
  std::vector<uint8_t> rgb(pixels.size() * 3);
  for (size_t i = 0; i < pixels.size(); ++i) {
    rgb[i * 3] = static_cast<uint8_t>(pixels[i] >> 16);
    rgb[i * 3 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
    rgb[i * 3 + 2] = static_cast<uint8_t>(pixels[i]);
  }
  // The raw file goes first; if it fails, the second is not attempted. If the second fails, the
  // raw file remains although the result is empty.
  if (!writeIndexedPng(raw, picture.width, picture.height, picture.rows, picture.palette,
                       picture.colourCount, error) ||
      !writePng(shown, width, height, rgb.data(), error))
    return std::string();
  return raw;
}
