// SPDX-License-Identifier: GPL-2.0-or-later
// The page's PNG files (F12's screenshots): the browser compresses them
// (page/png.js), so the page carries no PNG library and no zlib. The file
// exists, empty, from the moment it is asked for, so that the next
// screenshot takes the next number; its bytes follow a few milliseconds later.
#include "platform/files/png_files.h"
#include "platform/web/page_calls.h"

// sync means nothing here: the program's files live in the page's memory.
bool writePng(const std::string& path, int width, int height, const uint8_t* rgb,
              std::string& error, bool /*sync*/) {
  if (pageWritePng(path, width, height, 3, rgb, nullptr, 0))
    return true;
  error = path + ": cannot write the PNG";
  return false;
}

bool writeIndexedPng(const std::string& path, int width, int height, const uint8_t* indices,
                     const uint8_t* palette, int colours, std::string& error) {
  colours = colours < 256 ? colours : 256;
  if (pageWritePng(path, width, height, 1, indices, palette, colours))
    return true;
  error = path + ": cannot write the PNG";
  return false;
}
