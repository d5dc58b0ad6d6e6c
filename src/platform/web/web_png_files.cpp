// SPDX-License-Identifier: GPL-2.0-or-later
// The page's PNG files (F12's screenshots): the browser compresses them
// (page/zebranium-page.js), so the page carries no PNG library and no zlib.
// The file exists, empty, from the moment it is asked for, so that the next
// screenshot takes the next number; its bytes follow a few milliseconds later.
#include <emscripten.h>

#include "platform/files/png_files.h"

// clang-format off
EM_JS(int, webJsWritePng, (const char* path, int width, int height, int channels,
                           const uint8_t* pixels, const uint8_t* palette, int colours), {
  return Module.zebraniumWritePng(UTF8ToString(path), width, height, channels,
    HEAPU8.slice(pixels, pixels + width * height * channels),
    palette ? HEAPU8.slice(palette, palette + colours * 3) : null) ? 1 : 0;
});
// clang-format on

// sync means nothing here: the program's files live in the page's memory.
bool writePng(const std::string& path, int width, int height, const uint8_t* rgb,
              std::string& error, bool /*sync*/) {
  if (webJsWritePng(path.c_str(), width, height, 3, rgb, nullptr, 0))
    return true;
  error = path + ": cannot write the PNG";
  return false;
}

bool writeIndexedPng(const std::string& path, int width, int height, const uint8_t* indices,
                     const uint8_t* palette, int colours, std::string& error) {
  colours = colours < 256 ? colours : 256;
  if (webJsWritePng(path.c_str(), width, height, 1, indices, palette, colours))
    return true;
  error = path + ": cannot write the PNG";
  return false;
}
