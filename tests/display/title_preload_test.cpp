// SPDX-License-Identifier: GPL-2.0-or-later
// Preloading the seven title files, and the decoder on a PCX file written by
// ImageMagick from a PNG.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "display/title_pcx_bytes.h"
#include "display/title_pictures.h"
#include "support/test_machine.h"

namespace {

void releaseAllTitles() {
  for (int n = 1; n <= TITLE_PICTURE_COUNT; ++n)
    releaseTitlePicture(n);
}

// Title file n: every pixel n * 10 + its row (mod 0xC0), palette bytes n * 4.
TitleFileBytes numberedTitle(int n) {
  TitleFileBytes file;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; x += 40) {
      file.pixels.push_back(0xC0 | 40);
      file.pixels.push_back(static_cast<uint8_t>((n * 10 + y) % 0xC0));
    }
  }
  file.palette.assign(768, static_cast<uint8_t>(n * 4));
  return file;
}

TEST(PreloadTitlePictures, FillsSlotsOneToSevenFromTheNumberedFiles) {
  TempFolder folder;
  for (int n = 1; n <= 7; ++n)
    folder.write("title" + std::to_string(n) + ".dat", numberedTitle(n).bytes());
  ChangeFolder into(folder.path());
  ASSERT_EQ(preloadTitlePictures(), 0);
  for (int n = 1; n <= 7; ++n) {
    ASSERT_NE(titlePictures[n], nullptr);
    ASSERT_NE(titlePalettes[n], nullptr);
    for (int y = 0; y < 200; y += 37)
      EXPECT_EQ(titlePictures[n]->pixels[y * 320 + 319], (n * 10 + y) % 0xC0) << n << "," << y;
    EXPECT_EQ(titlePalettes[n]->components[767], n);
  }
  releaseTitlePicture(2);
  EXPECT_EQ(titlePictures[2], nullptr);
  EXPECT_EQ(titlePalettes[2], nullptr);
  EXPECT_NE(titlePictures[3], nullptr);
  releaseAllTitles();
}

TEST(PreloadTitlePictures, AMissingOrShortFileFailsWithItsNameAndReason) {
  struct Case {
    int bad;
    std::vector<uint8_t> content; // empty: the file is absent
    std::string error;
  };
  const Case cases[] = {
      {3, {}, "title3.dat: No such file or directory"},
      {7, std::vector<uint8_t>(500, 0), "title7.dat: File too short for a title picture"},
      {1, {}, "title1.dat: No such file or directory"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    for (int n = 1; n <= 7; ++n) {
      const std::string name = "title" + std::to_string(n) + ".dat";
      if (n != c.bad)
        folder.write(name, numberedTitle(n).bytes());
      else if (!c.content.empty())
        folder.write(name, c.content);
    }
    ChangeFolder into(folder.path());
    EXPECT_EQ(preloadTitlePictures(), 1) << c.bad;
    EXPECT_EQ(std::string(titlePictureError), c.error);
    releaseAllTitles();
  }
}

// ImageMagick writes the PCX from a PNG; its own reading of that PCX is
// what the decoder's indices, looked up in the decoded palette, must give.
TEST(DecodeTitlePicture, ReadsAPcxFileWrittenByImageMagick) {
  TempFolder folder;
  const std::string png = folder.file("in.png");
  const std::string pcx = folder.file("out.pcx");
  const std::string rgb = folder.file("out.rgb");
  const std::string make = "convert -size 320x200 -seed 7 plasma:fractal '" + png +
                           "' && convert '" + png + "' -colors 256 'PCX:" + pcx +
                           "' && convert 'PCX:" + pcx + "' -depth 8 'rgb:" + rgb + "'";
  ASSERT_EQ(std::system(make.c_str()), 0) << "ImageMagick's convert is needed";
  const std::vector<uint8_t> file = readFileBytes(pcx);
  ASSERT_GT(file.size(), 128u + 768u);
  // One plane of 8 bits, 320 bytes a row: no padding byte.
  ASSERT_EQ(file[3], 8);
  ASSERT_EQ(file[65], 1);
  ASSERT_EQ(file[66] | (file[67] << 8), 320);
  const std::vector<uint8_t> expected = readFileBytes(rgb);
  ASSERT_EQ(expected.size(), 320u * 200u * 3u);

  Picture picture;
  Palette palette;
  std::memset(&picture, 0xEE, sizeof picture);
  EXPECT_EQ(decodeTitlePicture(picture, palette, pcx.c_str()), 0);
  int mismatches = 0;
  for (int i = 0; i < 64000; ++i) {
    const uint8_t* entry = &palette.components[picture.pixels[i] * 3];
    for (int c = 0; c < 3; ++c) {
      if (entry[c] != expected[static_cast<size_t>(i * 3 + c)] >> 2)
        ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0);
  // The plasma uses many colours: a decoder stuck on one index would fail.
  std::vector<bool> seen(256, false);
  int distinct = 0;
  for (int i = 0; i < 64000; ++i) {
    if (!seen[picture.pixels[i]]) {
      seen[picture.pixels[i]] = true;
      ++distinct;
    }
  }
  EXPECT_GT(distinct, 100);
}

} // namespace
