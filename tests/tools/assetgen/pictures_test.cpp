// SPDX-License-Identifier: GPL-2.0-or-later
// The title pictures: a PCX any reader takes, in the show's own decoder and
// in ImageMagick, with the palettes and sprite cells the stages rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>

#include "display/title_pictures.h"
#include "support/generated_assets.h"
#include "support/test_machine.h"
#include "tools/assetgen/pictures.h"
#include "tools/common/pcx_file.h"

namespace {

// Checks the seven generated title pictures, title1.dat to title7.dat, by two routes. ImageMagick
// reads the files on disk, and its pixels are compared with those of the show's decoder; the
// remaining tests decode the bytes into an IndexedImage and look at pixels and palette directly.
// Palette components run from 0 to 63 on both routes, so ImageMagick's eight-bit values are
// reduced before comparing. Pictures 5 and 6 get the closest look, as they share a palette apart
// from the tint and split its entries at TINT_FIRST.
std::string titleName(int n) {
  return "title" + std::to_string(n) + ".dat";
}

// Uses EXPECT because a gtest ASSERT cannot stand in a function that returns a value. A failed
// decode is therefore reported, but the calling test goes on with whatever the image holds.
IndexedImage decoded(int n) {
  IndexedImage image;
  EXPECT_TRUE(decodePcx(generatedFile(titleName(n)), image));
  return image;
}

TEST(TitlePictures, ImageMagickReadsEachAs320By200In256Colours) {
  for (int n = 1; n <= 7; ++n) {
    int status = 0;
    // The pcx: prefix names the format outright, since the .dat ending does not tell ImageMagick
    // what the file is.
    const std::string out = commandOutput(
        "identify 'pcx:" + generatedFolder() + "/" + titleName(n) + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find(" PCX 320x200 "), std::string::npos) << out;
    EXPECT_NE(out.find(" 256c "), std::string::npos) << out;
  }
}

TEST(TitlePictures, ImageMagickSeesTheColoursTheShowsDecoderSees) {
  for (int n = 1; n <= 7; ++n) {
    const std::string path = generatedFolder() + "/" + titleName(n);
    auto picture = std::make_unique<Picture>();
    auto palette = std::make_unique<Palette>();
    decodeTitlePicture(*picture, *palette, path.c_str());
    // The output is bare bytes, three to a pixel and without a header, so pixel i starts at 3 * i.
    // The size assertion must come before that indexing.
    const std::string rgb = commandOutput("convert 'pcx:" + path + "' -depth 8 rgb:-");
    ASSERT_EQ(rgb.size(), 320u * 200u * 3u) << titleName(n);
    int mismatches = 0;
    for (size_t i = 0; i < 64000; ++i) {
      const uint8_t index = picture->pixels[i];
      for (size_t c = 0; c < 3; ++c) {
        const auto seen = static_cast<uint8_t>(rgb[3 * i + c]);
        // Dropping the low two bits brings eight-bit values to the palette's scale: 255 becomes
        // 63, and both 128 and 130 become 32, so the way a reader widens six bits does not matter.
        if ((seen >> 2) != palette->components[3 * index + c])
          ++mismatches;
      }
    }
    EXPECT_EQ(mismatches, 0) << titleName(n);
  }
}

TEST(TitlePictures, OpeningPalettesSpanTheWholeRangeSoFadesTakeAllSteps) {
  for (int n = 1; n <= 4; ++n) {
    const IndexedImage image = decoded(n);
    int highest = 0;
    // Only entries that some pixel uses are looked at, so a bright colour lying unused in the
    // palette cannot satisfy the test.
    std::set<uint8_t> used(image.pixels.begin(), image.pixels.end());
    for (uint8_t index : used) {
      const Rgb c = image.palette[index];
      highest = std::max({highest, int{c.r}, int{c.g}, int{c.b}});
    }
    EXPECT_EQ(highest, 63) << "picture " << n << " never reaches full brightness";
    EXPECT_GT(used.size(), 60u) << "picture " << n << " uses too few colours to be art";
  }
}

TEST(TitlePictures, PictureFiveLivesInTheTintedEntriesAndHasFineStructure) {
  const IndexedImage image = decoded(5);
  int tinted = 0;
  for (uint8_t p : image.pixels)
    tinted += p >= TINT_FIRST ? 1 : 0;
  // Integer arithmetic: at least 62720 of the 64000 pixels.
  EXPECT_GE(tinted, 64000 * 98 / 100);
  // The ripple moves 4x4 blocks: most blocks must hold more than one colour.
  int busy = 0;
  for (int by = 0; by < 200; by += 4) {
    for (int bx = 0; bx < 320; bx += 4) {
      std::set<uint8_t> inBlock;
      for (int y = by; y < by + 4; ++y)
        for (int x = bx; x < bx + 4; ++x)
          inBlock.insert(image.at(x, y));
      busy += inBlock.size() > 1 ? 1 : 0;
    }
  }
  // The picture divides into 80 by 50 blocks, 4000 in all, of which 3000 must hold two colours or
  // more.
  EXPECT_GE(busy, 4000 * 3 / 4);
}

TEST(TitlePictures, FaceShadesLightFloorsAboveWallsAboveCeilings) {
  const IndexedImage image = decoded(5);
  // Weights red, green and blue 3:6:1, roughly as the eye does. With components up to 63 the
  // result lies between 0 and 630.
  auto brightness = [&](int entry) {
    const Rgb c = image.palette[static_cast<size_t>(entry)];
    return c.r * 3 + c.g * 6 + c.b;
  };
  std::set<int> distinct;
  for (int e = 2; e <= 7; ++e)
    distinct.insert(brightness(e));
  EXPECT_EQ(distinct.size(), 6u) << "two facings share a shade";
  // Entries by facing: 2 +x, 3 -x, 4 +y (ceilings), 5 -y (floors), 6 +z, 7 -z.
  const int floor = brightness(5);
  const int ceiling = brightness(4);
  for (int wall : {2, 3, 6, 7}) {
    EXPECT_GT(floor, brightness(wall));
    EXPECT_LT(ceiling, brightness(wall));
  }
}

TEST(TitlePictures, FaceShadesAreAPaletteNotOneHue) {
  const IndexedImage image = decoded(5);
  auto shade = [&](int entry) { return image.palette[static_cast<size_t>(entry)]; };
  // Warm floors, a cool vault.
  EXPECT_GT(shade(5).r, shade(5).b + 10);
  EXPECT_GT(shade(4).b, shade(4).r + 6);
  // The two wall pairs: x walls lean green, z walls red; each pair is one
  // hue in a lit and a shaded side.
  for (int x : {2, 3}) {
    EXPECT_GT(shade(x).g, shade(x).r + 6) << "entry " << x;
    for (int z : {6, 7})
      EXPECT_GT(shade(z).r, shade(z).g + 6) << "entry " << z;
  }
  auto brightness = [&](int entry) {
    return shade(entry).r * 3 + shade(entry).g * 6 + shade(entry).b;
  };
  EXPECT_GT(brightness(2), brightness(3));
  EXPECT_GT(brightness(7), brightness(6));
}

TEST(TitlePictures, PaletteSixIsPaletteFiveAfterTheGreenTint) {
  const IndexedImage five = decoded(5);
  const IndexedImage six = decoded(6);
  for (int i = 0; i < 256; ++i) {
    const Rgb c = five.palette[static_cast<size_t>(i)];
    Rgb expected = c;
    // Entries below 100 must stay as they are. Above, the subtraction does not simply clamp: red
    // 12 becomes 2, but 11 becomes 0 and not 1. Green 52 becomes 62, and from 53 on it stays at
    // 63.
    if (i >= 100) {
      expected.r = static_cast<uint8_t>(c.r <= 11 ? 0 : c.r - 10);
      expected.g = static_cast<uint8_t>(c.g >= 53 ? 63 : c.g + 10);
      expected.b = static_cast<uint8_t>(c.b <= 11 ? 0 : c.b - 10);
    }
    EXPECT_EQ(six.palette[static_cast<size_t>(i)], expected) << "entry " << i;
  }
}

TEST(TitlePictures, SpritesFillTheirCellsAndNothingElseIsDrawn) {
  const IndexedImage sheet = decoded(6);
  const SpriteCell cells[] = {BIG_SPRITE, SCROLL_SPRITE, STAMP_SPRITE};
  EXPECT_EQ(BIG_SPRITE.column, 0);
  EXPECT_EQ(BIG_SPRITE.size, 20);
  EXPECT_EQ(SCROLL_SPRITE.column, 43);
  EXPECT_EQ(STAMP_SPRITE.column, 105);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const uint8_t p = sheet.at(x, y);
      bool inCell = false;
      // A cell is a square hanging from the top edge of the sheet, with its far column and row
      // excluded: BIG_SPRITE covers columns 0 to 19 and rows 0 to 19.
      for (const SpriteCell& c : cells)
        inCell = inCell || (x >= c.column && x < c.column + c.size && y < c.size);
      if (!inCell) {
        ASSERT_EQ(p, 0) << "stray pixel at " << x << "," << y;
      }
      // Sprite colours sit below the tinted range, so they look the same
      // while scrolling (palette 5) and when stamped (tinted palette 5).
      if (p != 0) {
        EXPECT_LT(p, TINT_FIRST);
      }
    }
  }
  for (const SpriteCell& c : cells) {
    int opaque = 0;
    for (int y = 0; y < c.size; ++y)
      for (int x = c.column; x < c.column + c.size; ++x)
        opaque += sheet.at(x, y) != 0 ? 1 : 0;
    // For the cell of size 20 this asks for 134 to 399 opaque pixels out of 400: enough to be
    // seen, yet with some entry 0 left to see through.
    EXPECT_GT(opaque, c.size * c.size / 3) << "sprite at column " << c.column;
    EXPECT_LT(opaque, c.size * c.size) << "sprite at column " << c.column << " has no outline gap";
  }
}

} // namespace
