// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/png_reading.h"

#include <cstdio>

// Reads PNGs through two libpng interfaces: the low-level one keeps the stored form, the
// simplified one converts to RGB.
bool readStoredPng(const std::string& path, StoredPng& out) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file)
    return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports a damaged file by jumping back here; out is filled only after png_read_png has
  // returned.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  // With no transform, pixels stay packed: a 4-bit row of 5 pixels takes 3 bytes.
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  out.width = png_get_image_width(png, info);
  out.height = png_get_image_height(png, info);
  out.colourType = png_get_color_type(png, info);
  png_colorp entries = nullptr;
  int count = 0;
  if (png_get_PLTE(png, info, &entries, &count))
    out.palette.assign(entries, entries + count);
  png_bytepp rows = png_get_rows(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  // Copied, because destroying the read structure frees libpng's rows.
  for (unsigned y = 0; y < out.height; ++y)
    out.rows.emplace_back(rows[y], rows[y] + rowBytes);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return true;
}

RgbPng readRgbPng(const std::string& path) {
  RgbPng picture;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str()))
    return picture;
  image.format = PNG_FORMAT_RGB;
  // The size follows from the format set above: 2 by 2 pixels take 12 bytes.
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr))
    return {};
  // Set last, so a failed read leaves width 0.
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  return picture;
}
