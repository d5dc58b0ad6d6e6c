// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/test_pictures.h"

#include <gtest/gtest.h>

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cmath>

// Builds a test picture in memory and encodes such pictures with libpng and libjpeg. The maker
// adds grain from a 32-bit linear congruential step to three sine and cosine fields; the state
// runs on through every component in row order, so one seed and size repeat the picture, and alpha
// keeps the 255 it was filled with. Both writers feed a picture to the library row by row. A file
// that can't be opened ends them through a fatal assertion, which returns from the writer alone:
// the calling test runs on.
RgbaPicture photographLikePicture(int width, int height, uint32_t seed) {
  RgbaPicture p{width, height, std::vector<uint8_t>(static_cast<size_t>(width * height) * 4, 255)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double fx = x / static_cast<double>(width), fy = y / static_cast<double>(height);
      const double base[3] = {
          128 + 100 * std::sin(6.0 * fx + 2.0 * fy),
          128 + 90 * std::cos(4.0 * fy - 3.0 * fx * fy),
          110 + 80 * std::sin(9.0 * fx * fx + 5.0 * fy + 1.0),
      };
      for (size_t c = 0; c < 3; ++c) {
        seed = seed * 1664525u + 1013904223u;
        // The top byte of the state, 0 to 255, becomes -6 to +6: 0 gives -6 and 255 gives 12 - 6 =
        // 6.
        const double grain = static_cast<double>(seed >> 24) / 255.0 * 12.0 - 6.0;
        p.at(x, y)[c] = static_cast<uint8_t>(std::lround(std::clamp(base[c] + grain, 0.0, 255.0)));
      }
    }
  return p;
}

void writeRgbaPng(const std::string& path, const RgbaPicture& picture, bool interlaced) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
               static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGBA,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Seven passes for Adam7, one otherwise. libpng picks out each pass's pixels itself, so every
  // pass hands over all the full rows: an interlaced picture 10 rows high takes 70 calls.
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass)
    for (int y = 0; y < picture.height; ++y)
      png_write_row(png, picture.at(0, y));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

void writeJpeg(const std::string& path, const RgbaPicture& picture, int quality, JpegKind kind) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(picture.width);
  info.image_height = static_cast<JDIMENSION>(picture.height);
  const bool grey = kind == JpegKind::Grey;
  const bool cmyk = kind == JpegKind::AdobeCmyk;
  info.input_components = grey ? 1 : cmyk ? 4 : 3;
  info.in_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
  // The defaults derive the file's colour space from in_color_space, so that must be set first;
  // quality and progression change what the defaults fill in, so they must follow.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  if (kind == JpegKind::Progressive)
    jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(picture.width * info.input_components));
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t* p = picture.at(x, y);
      uint8_t* q = &row[static_cast<size_t>(x * info.input_components)];
      if (grey) {
        q[0] = static_cast<uint8_t>((p[0] * 299 + p[1] * 587 + p[2] * 114 + 500) / 1000);
      } else if (cmyk) {
        // Adobe's programs store the inks inverted: what is kept is the
        // light each lets through. The black ink takes the darkness all
        // three share.
        const int light = std::max({p[0], p[1], p[2], uint8_t{1}});
        // The pixel 200, 100, 50 has light 200 and becomes 255, 128, 64 with 200 as black; 128 *
        // 200 / 255 gives the 100 back. The 1 among the maxima keeps pure black from dividing by
        // zero.
        for (size_t c = 0; c < 3; ++c)
          q[c] = static_cast<uint8_t>(std::min(255, (p[c] * 255 + light / 2) / light));
        q[3] = static_cast<uint8_t>(light);
      } else {
        std::copy_n(p, 3, q);
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(file);
}
