// SPDX-License-Identifier: GPL-2.0-or-later
// zebranium-picture takes any PNG as untrusted: sizes past its limits are
// refused before anything their size is allocated, a chunk that inflates
// without end is cut off, and pictures are read row by row, so that a huge
// one converts in the memory of its rows and an interlaced one frames as its
// plain self.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/program_faults.h"
#include "support/test_machine.h"
#include "tools/picture/picture_framing.h"
#include "tools/picture/picture_input.h"

namespace {

std::string fixture(const std::string& name) {
  return std::string(ZEBRANIUM_SOURCE_DIR) + "/tests/fixtures/picture/" + name;
}

TEST(HostilePictures, AreRefusedByNameOrReadWithinTheLimits) {
  struct Case {
    const char* file;
    int status;
    const char* says; // on standard error when refused, standard output when read
  };
  const Case cases[] = {
      // 57 bytes that declare 16384 x 16384: refused when the data runs out,
      // not after allocating a gigabyte for it.
      {"declared-16384-no-data.png", 2,
       "declared-16384-no-data.png: the picture's data ends before its last row (cut short)"},
      {"width-20000.png", 2,
       "width-20000.png: Image width exceeds user limit in IHDR; pictures up to 16384 pixels a "
       "side and 268435456 pixels in all are read"},
      // A compressed text of 4 MiB past the 1 MiB a chunk may take: the chunk
      // is dropped, the picture read.
      {"text-inflating-to-4mib.png", 0, "64x40 true colour, fit at 0,17 320x167"},
      {"stripes-16384-1bit.png", 0, "16384x16384 true colour, fit at 40,0 240x200"},
  };
  for (const Case& k : cases) {
    TempFolder folder;
    const ProgramRun run =
        runProgramOfBuild("zebranium-picture", {fixture(k.file), folder.file("t.dat")});
    EXPECT_EQ(run.status, k.status) << k.file << ": " << run.err;
    EXPECT_NE((k.status == 0 ? run.out : run.err).find(k.says), std::string::npos)
        << run.out << run.err;
    EXPECT_EQ(std::ifstream(folder.file("t.dat")).good(), k.status == 0) << k.file;
  }
  // The text chunk changes nothing of the picture.
  TempFolder folder;
  for (const char* name : {"text-inflating-to-4mib.png", "plain-64x40.png"})
    ASSERT_EQ(runProgramOfBuild("zebranium-picture", {fixture(name), folder.file(name)}).status, 0);
  EXPECT_EQ(readFileBytes(folder.file("text-inflating-to-4mib.png")),
            readFileBytes(folder.file("plain-64x40.png")));
}

TEST(HostilePictures, AHugePictureConvertsInTheMemoryOfItsRows) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit allows";
#else
  // 16384 x 16384 pixels: held whole as RGBA they would take 1 GiB; read
  // row by row the conversion fits in 256 MiB of address space, libraries
  // and all (one thread for the quantiser, whose threads each reserve a
  // stack).
  TempFolder folder;
  FaultSetup setup;
  setup.addressSpace = uint64_t{256} << 20;
  setup.environment = {"OMP_NUM_THREADS=1"};
  setup.output = folder.file("t.dat");
  const FaultyRun run = runWithWriteFault("zebranium-picture",
                                          {fixture("stripes-16384-1bit.png"), setup.output}, setup);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("16384x16384"), std::string::npos) << run.out;
#endif
}

// A PNG of rgb pixels, plain or interlaced (Adam7).
void writeRgb(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
              bool interlaced) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y)
    rows[static_cast<size_t>(y)] =
        const_cast<png_bytep>(rgb.data() + static_cast<size_t>(y) * width * 3);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

FramedPicture framedFrom(const std::string& path, Framing framing) {
  PictureFramer framer(framing);
  SourcePicture picture;
  std::string error;
  EXPECT_TRUE(readPicture(path, PictureLimits{}, framer, picture, error)) << error;
  return framer.finish();
}

TEST(HostilePictures, AnInterlacedPictureFramesAsItsPlainSelf) {
  struct Case {
    int width, height;
    Framing framing;
    int mostApart; // the passes add their shares in another order
  };
  // Sizes with passes left empty (narrow, short), one taken as it stands,
  // and ones scaled down, up and across.
  const Case cases[] = {
      {320, 200, Framing::Fit, 0}, {333, 217, Framing::Fit, 1}, {7, 3, Framing::Stretch, 1},
      {1, 5, Framing::Fill, 1},    {640, 90, Framing::Fill, 1}, {97, 1001, Framing::Fit, 1},
  };
  for (const Case& k : cases) {
    std::vector<uint8_t> rgb(static_cast<size_t>(k.width * k.height * 3));
    uint32_t seed = 99;
    for (uint8_t& c : rgb) {
      seed = seed * 1664525u + 1013904223u;
      c = static_cast<uint8_t>(seed >> 24);
    }
    TempFolder folder;
    writeRgb(folder.file("plain.png"), k.width, k.height, rgb, false);
    writeRgb(folder.file("interlaced.png"), k.width, k.height, rgb, true);
    const FramedPicture plain = framedFrom(folder.file("plain.png"), k.framing);
    const FramedPicture interlaced = framedFrom(folder.file("interlaced.png"), k.framing);
    int apart = 0;
    for (size_t i = 0; i < plain.rgba.size(); ++i)
      apart = std::max(apart, std::abs(plain.rgba[i] - interlaced.rgba[i]));
    EXPECT_LE(apart, k.mostApart) << k.width << "x" << k.height;
    EXPECT_EQ(plain.areaX, interlaced.areaX);
    EXPECT_EQ(plain.areaWidth, interlaced.areaWidth);
    // Not a picture of nothing: the random pixels come through.
    EXPECT_GT(*std::max_element(plain.rgba.begin(), plain.rgba.end()), 100) << k.width;
  }
}

} // namespace
