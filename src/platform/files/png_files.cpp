// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/files/png_files.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files/safe_file.h"

namespace {

// libpng's own words ("Write Error") say less than the message made of the
// system's reason below, which is all that is printed.
void stopQuietly(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

// One PNG of 8-bit samples into an open file: RGB rows, or palette indices
// with their palette.
bool writePngRows(SafeFile& file, int width, int height, int colourType, const png_color* palette,
                  int colours, const uint8_t* rows, size_t rowBytes, std::string& error) {
  const std::string path = file.path();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, stopQuietly, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    const int reason = errno;
    png_destroy_write_struct(&png, &info);
    file.cancel();
    error =
        path + ": cannot write the PNG" + (reason ? std::string(": ") + std::strerror(reason) : "");
    return false;
  }
  errno = 0;
  png_init_io(png, file.stream());
  png_set_compression_level(png, 3);
  // The screen's pictures are few colours in repeated runs and rows, which
  // deflate finds as they are: filtering made them larger and three times
  // slower to write.
  png_set_filter(png, 0, PNG_FILTER_NONE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (palette)
    png_set_PLTE(png, info, palette, colours);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(rows + static_cast<size_t>(y) * rowBytes));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

} // namespace

bool writePngInto(SafeFile& file, int width, int height, const uint8_t* rgb, std::string& error) {
  return writePngRows(file, width, height, PNG_COLOR_TYPE_RGB, nullptr, 0, rgb,
                      static_cast<size_t>(width) * 3, error);
}

bool writeIndexedPngInto(SafeFile& file, int width, int height, const uint8_t* indices,
                         const uint8_t* palette, int colours, std::string& error) {
  png_color entries[256];
  colours = colours < 256 ? colours : 256;
  for (int i = 0; i < colours; ++i)
    entries[i] = {palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]};
  return writePngRows(file, width, height, PNG_COLOR_TYPE_PALETTE, entries, colours, indices,
                      static_cast<size_t>(width), error);
}

bool writePng(const std::string& path, int width, int height, const uint8_t* rgb,
              std::string& error, bool sync) {
  SafeFile file;
  return file.open(path, error) && writePngInto(file, width, height, rgb, error) &&
         file.commit(error, sync);
}

bool writeIndexedPng(const std::string& path, int width, int height, const uint8_t* indices,
                     const uint8_t* palette, int colours, std::string& error) {
  SafeFile file;
  return file.open(path, error) &&
         writeIndexedPngInto(file, width, height, indices, palette, colours, error) &&
         file.commit(error);
}
