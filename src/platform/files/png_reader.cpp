// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/files/png_reader.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files/os_calls.h"

namespace {

// Decodes a PNG into one RGBA buffer through libpng, which reports errors by jumping back to the
// setjmp in readPngRgba, where everything is released.
constexpr png_uint_32 LARGEST_EDGE = 4096;

// libpng requires that an error handler does not return.
void stopQuietly(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

} // namespace

bool readPngRgba(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba,
                 std::string& error) {
  std::FILE* file = openFile(path, "rb");
  if (!file) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, stopQuietly, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Declared before setjmp, so that a jump back does not skip its destructor.
  std::vector<png_bytep> rows;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    error = path + ": not a PNG picture that can be read";
    return false;
  }
  png_init_io(png, file);
  // Set before the header is read, so that an oversized picture fails before its pixels are
  // allocated.
  png_set_user_limits(png, LARGEST_EDGE, LARGEST_EDGE);
  png_read_info(png, info);
  // Every format as 8-bit RGBA.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  // Adds opaque alpha only where the picture has none; transparency expanded above is kept.
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  width = static_cast<int>(png_get_image_width(png, info));
  height = static_cast<int>(png_get_image_height(png, info));
  rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
  rows.resize(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y)
    rows[static_cast<size_t>(y)] = rgba.data() + static_cast<size_t>(y) * width * 4;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return true;
}
