// SPDX-License-Identifier: GPL-2.0-or-later
// The title picture decoder on hand-made files: run codes, short files,
// narrow and oversized pictures, the palette at the end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/title_pcx_bytes.h"
#include "display/title_pictures.h"
#include "support/test_machine.h"

namespace {

constexpr uint8_t FILL = 0x5A;

// A picture between guard bytes, so a write outside the 64000 bytes shows.
struct GuardedPicture {
  uint8_t before[4096];
  Picture picture;
  uint8_t after[4096];
};

struct GuardedPalette {
  uint8_t before[1024];
  Palette palette;
  uint8_t after[1024];
};

class TitleDecoder : public ::testing::Test {
protected:
  void SetUp() override {
    std::memset(&pic, FILL, sizeof pic);
    std::memset(&pal, FILL, sizeof pal);
  }

  int decode(const TitleFileBytes& file) {
    folder.write("t.dat", file.bytes());
    return decodeTitlePicture(pic.picture, pal.palette, folder.file("t.dat").c_str());
  }

  uint8_t at(int x, int y) const { return pic.picture.pixels[y * 320 + x]; }

  void expectGuardsUntouched() const {
    for (uint8_t b : pic.before)
      ASSERT_EQ(b, FILL);
    for (uint8_t b : pic.after)
      ASSERT_EQ(b, FILL);
    for (uint8_t b : pal.before)
      ASSERT_EQ(b, FILL);
    for (uint8_t b : pal.after)
      ASSERT_EQ(b, FILL);
  }

  TempFolder folder;
  GuardedPicture pic;
  GuardedPalette pal;
};

// Every pixel stored as a single code below 0xC0.
std::vector<uint8_t> literalPixels(int count) {
  std::vector<uint8_t> p(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    p[static_cast<size_t>(i)] = static_cast<uint8_t>((i * 7 + i / 320) % 0xC0);
  return p;
}

TEST_F(TitleDecoder, SinglePixelCodesDecodeByteForByte) {
  TitleFileBytes file;
  file.pixels = literalPixels(64000);
  file.palette = rampPaletteBytes();
  EXPECT_EQ(decode(file), 0);
  EXPECT_EQ(0, std::memcmp(pic.picture.pixels, file.pixels.data(), 64000));
  expectGuardsUntouched();
}

TEST_F(TitleDecoder, PaletteIsTheLast768BytesShiftedRightByTwo) {
  TitleFileBytes file;
  file.pixels = literalPixels(64000);
  file.palette = rampPaletteBytes();
  file.palette[0] = 255;
  file.palette[1] = 128;
  file.palette[2] = 3;
  decode(file);
  EXPECT_EQ(pal.palette.components[0], 63);
  EXPECT_EQ(pal.palette.components[1], 32);
  EXPECT_EQ(pal.palette.components[2], 0);
  for (int i = 3; i < 768; ++i)
    ASSERT_EQ(pal.palette.components[i], file.palette[static_cast<size_t>(i)] >> 2) << i;
  expectGuardsUntouched();
}

TEST_F(TitleDecoder, RunCodesCrossRowsAndCountZeroWritesNothing) {
  TitleFileBytes file;
  // Row 0: 310 literal pixels, then a run of 63 of colour 0xD0 which fills
  // the last 10 of row 0 and the first 53 of row 1.
  for (int i = 0; i < 310; ++i)
    file.pixels.push_back(1);
  file.pixels.push_back(0xFF);
  file.pixels.push_back(0xD0);
  // A count-0 run swallows its value byte (0x07 must not appear).
  file.pixels.push_back(0xC0);
  file.pixels.push_back(0x07);
  // Then a literal 2 at row 1, column 53, and a run of 2 of 0x03.
  file.pixels.push_back(2);
  file.pixels.push_back(0xC2);
  file.pixels.push_back(0x03);
  file.palette = rampPaletteBytes();
  file.ymax = 1;
  decode(file);
  for (int x = 0; x < 310; ++x)
    ASSERT_EQ(at(x, 0), 1) << x;
  for (int x = 310; x < 320; ++x)
    EXPECT_EQ(at(x, 0), 0xD0) << x;
  for (int x = 0; x < 53; ++x)
    EXPECT_EQ(at(x, 1), 0xD0) << x;
  EXPECT_EQ(at(53, 1), 2);
  EXPECT_EQ(at(54, 1), 3);
  EXPECT_EQ(at(55, 1), 3);
  // After the stored codes come the palette's bytes (12, then the ramp),
  // read as pixels until row 1 is complete; nothing goes below it.
  EXPECT_EQ(at(56, 1), 12);
  for (int x = 0; x < 320; ++x)
    ASSERT_EQ(at(x, 2), FILL) << x;
}

TEST_F(TitleDecoder, ARunPastTheLastRowStopsThere) {
  TitleFileBytes file;
  file.xmax = 9;
  file.ymax = 0;
  file.pixels = {0xFF, 0x21}; // 63 pixels into a 10-pixel picture
  file.palette = rampPaletteBytes();
  decode(file);
  for (int x = 0; x < 10; ++x)
    EXPECT_EQ(at(x, 0), 0x21);
  EXPECT_EQ(at(10, 0), FILL);
  for (int x = 0; x < 60; ++x)
    ASSERT_EQ(at(x, 1), FILL);
}

TEST_F(TitleDecoder, ANarrowPictureFillsOnlyItsLeftColumns) {
  TitleFileBytes file;
  file.xmax = 99;
  file.ymax = 199;
  file.pixels = literalPixels(100 * 200);
  file.palette = rampPaletteBytes();
  decode(file);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const uint8_t expected = x < 100 ? file.pixels[static_cast<size_t>(y * 100 + x)] : FILL;
      ASSERT_EQ(at(x, y), expected) << x << "," << y;
    }
  }
}

TEST_F(TitleDecoder, AFileCutInRow150EndsInColour255) {
  TitleFileBytes file;
  const int stored = 150 * 320 + 160;
  file.pixels = literalPixels(stored); // no palette: the tail is missing
  decode(file);
  for (int i = 0; i < stored; ++i)
    ASSERT_EQ(pic.picture.pixels[i], file.pixels[static_cast<size_t>(i)]) << i;
  for (int i = stored; i < 64000; ++i)
    ASSERT_EQ(pic.picture.pixels[i], 255) << i;
  // The palette is still the last 768 bytes of the file, here pixel codes.
  for (int i = 0; i < 768; ++i)
    ASSERT_EQ(pal.palette.components[i], file.pixels[static_cast<size_t>(stored - 768 + i)] >> 2);
  expectGuardsUntouched();
}

TEST_F(TitleDecoder, OversizedPicturesAreDecodedAndDropped) {
  struct Case {
    uint16_t xmax, ymax;
  };
  const Case cases[] = {{399, 199}, {319, 299}, {65535, 65535}, {320, 200}};
  for (const Case& c : cases) {
    SetUp();
    TitleFileBytes file;
    file.xmax = c.xmax;
    file.ymax = c.ymax;
    const int width = c.xmax + 1;
    // Each row: its row number in the first 320 columns, 0x0B beyond them.
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < width && x < 400; ++x)
        file.pixels.push_back(x < 320 ? static_cast<uint8_t>(y % 0xC0) : uint8_t{0x0B});
      if (width > 400) {
        for (int left = width - 400; left > 0; left -= 63) {
          file.pixels.push_back(static_cast<uint8_t>(0xC0 | (left < 63 ? left : 63)));
          file.pixels.push_back(0x0B);
        }
      }
    }
    file.palette = rampPaletteBytes();
    decode(file);
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x)
        ASSERT_EQ(at(x, y), y % 0xC0) << c.xmax << "x" << c.ymax << " at " << x << "," << y;
    }
    expectGuardsUntouched();
  }
}

TEST_F(TitleDecoder, AMissingOrTooShortFileIsRefusedWithItsNameAndReason) {
  Palette palette;
  EXPECT_EQ(decodeTitlePicture(pic.picture, palette, folder.file("none.dat").c_str()), -1);
  EXPECT_EQ(std::string(titlePictureError),
            folder.file("none.dat") + ": No such file or directory");
  for (int i = 0; i < 64000; ++i)
    ASSERT_EQ(pic.picture.pixels[i], FILL);

  // Header and palette need 896 bytes; one fewer is refused.
  folder.write("short.dat", std::vector<uint8_t>(895, 0x01));
  titlePictureError[0] = '\0';
  EXPECT_EQ(decodeTitlePicture(pic.picture, pal.palette, folder.file("short.dat").c_str()), -1);
  EXPECT_EQ(std::string(titlePictureError),
            folder.file("short.dat") + ": File too short for a title picture");
  for (int i = 0; i < 64000; ++i)
    ASSERT_EQ(pic.picture.pixels[i], FILL);
  for (int i = 0; i < 768; ++i)
    ASSERT_EQ(pal.palette.components[i], FILL);

  // Exactly 896 bytes decodes. Xmax and Ymax read 0x4040: row 0 gets the
  // 768 bytes after the header (its first 320 kept), then colour 255 from
  // the end of the file on.
  folder.write("least.dat", std::vector<uint8_t>(896, 0x40));
  EXPECT_EQ(decodeTitlePicture(pic.picture, pal.palette, folder.file("least.dat").c_str()), 0);
  for (int i = 0; i < 768; ++i)
    ASSERT_EQ(pal.palette.components[i], 0x10);
  for (int i = 0; i < 64000; ++i)
    ASSERT_EQ(pic.picture.pixels[i], i < 320 ? 0x40 : 255) << i;
}

} // namespace
