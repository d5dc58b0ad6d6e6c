// SPDX-License-Identifier: GPL-2.0-or-later
// The contact sheet: every picture in its own palette, picture 5 beside its
// tinted self; or each picture as the show shows it.
#include <gtest/gtest.h>

#include <algorithm>

#include "intro/sprite_cells.h"
#include "support/generated_assets.h"
#include "support/test_machine.h"
#include "tools/common/pcx_file.h"
#include "tools/common/tinted_palette.h"

namespace {

constexpr int SHEET_W = 4 * 320 + 5 * 4;
constexpr int SHEET_H = 2 * 200 + 3 * 4;

TEST(ContactSheet, ShowsEachPictureInItsPaletteAndTheTintedBackdrop) {
  TempFolder out;
  const ProgramRun run =
      runProgramOfBuild("zebranium-contactsheet", {generatedFolder(), out.file("sheet.png")});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string rgb = commandOutput("convert '" + out.file("sheet.png") + "' -depth 8 rgb:-");
  ASSERT_EQ(rgb.size(), static_cast<size_t>(SHEET_W * SHEET_H * 3));
  auto sheetAt = [&](int x, int y, int c) {
    return static_cast<uint8_t>(rgb[static_cast<size_t>((y * SHEET_W + x) * 3 + c)]);
  };
  IndexedImage five;
  ASSERT_TRUE(decodePcx(generatedFile("title5.dat"), five));
  IndexedImage one;
  ASSERT_TRUE(decodePcx(generatedFile("title1.dat"), one));
  int tintedGreener = 0;
  for (int y = 0; y < 200; y += 7) {
    for (int x = 0; x < 320; x += 5) {
      // Panel 1 at the top left, panel 5 first on the second row.
      const Rgb c1 = one.palette[one.at(x, y)];
      EXPECT_EQ(sheetAt(4 + x, 4 + y, 0) >> 2, c1.r);
      const Rgb c5 = five.palette[five.at(x, y)];
      const int left = 4, top = 4 + 200 + 4;
      EXPECT_EQ(sheetAt(left + x, top + y, 1) >> 2, c5.g);
      const int tintedG = sheetAt(left + 324 + x, top + y, 1) >> 2;
      tintedGreener += tintedG > c5.g ? 1 : 0;
    }
  }
  EXPECT_GT(tintedGreener, 64 * 29 * 9 / 10);
}

// A picture 6 whose own palette is not palette 5 shows its sprites in
// palette 5's colours all the same: --as-shown draws them so, the scroll in
// palette 5, the big sprite and the stamps in palette 5 tinted.
TEST(ContactSheet, AsShownDrawsTheSpritesInThePalettesTheShowShowsThemIn) {
  TempFolder data;
  for (const AssetFile& file : generatedAssets())
    data.write(file.name, file.bytes);
  IndexedImage five;
  ASSERT_TRUE(decodePcx(generatedFile("title5.dat"), five));
  IndexedImage six;
  ASSERT_TRUE(decodePcx(generatedFile("title6.dat"), six));
  std::reverse(six.palette.begin(), six.palette.end());
  data.write("title6.dat", encodePcx(six));
  const ProgramRun run = runProgramOfBuild("zebranium-contactsheet",
                                           {"--as-shown", data.path(), data.file("sheet.png")});
  ASSERT_EQ(run.status, 0) << run.err;
  constexpr int WIDE = 5 * 320 + 6 * 4;
  const std::string rgb = commandOutput("convert '" + data.file("sheet.png") + "' -depth 8 rgb:-");
  ASSERT_EQ(rgb.size(), static_cast<size_t>(WIDE * SHEET_H * 3));
  auto sheetAt = [&](int slot, int x, int y) {
    const int left = 4 + (slot % 5) * 324, top = 4 + (slot / 5) * 204;
    const size_t at = static_cast<size_t>(((top + y) * WIDE + left + x) * 3);
    return Rgb{static_cast<uint8_t>(static_cast<uint8_t>(rgb[at]) >> 2),
               static_cast<uint8_t>(static_cast<uint8_t>(rgb[at + 1]) >> 2),
               static_cast<uint8_t>(static_cast<uint8_t>(rgb[at + 2]) >> 2)};
  };
  const auto tinted = tintedPalette(five.palette);
  struct Stamp {
    int slot;
    SpriteCut cut;
    int x, y;
    const std::array<Rgb, 256>* palette;
  };
  // The scroll halfway, the big sprite, the second stamp (over the first).
  for (const Stamp& k :
       {Stamp{5, SCROLL_SPRITE_CUT, 148, 50, &five.palette},
        Stamp{7, BIG_SPRITE_CUT, 30, 10, &tinted}, Stamp{8, SCENE_SPRITE_CUT, 100, 50, &tinted}}) {
    SCOPED_TRACE(k.slot);
    int drawn = 0;
    const int size = k.cut.side * k.cut.scale;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const uint8_t index = six.at(k.cut.column + x / k.cut.scale, y / k.cut.scale);
        if (index == 0)
          continue;
        ++drawn;
        ASSERT_EQ(sheetAt(k.slot, k.x + x, k.y + y), (*k.palette)[index]) << x << "," << y;
      }
    EXPECT_GT(drawn, size * size / 8);
  }
  // Picture 5 tinted beside it; pictures 1 and 7 in their own palettes.
  IndexedImage one;
  ASSERT_TRUE(decodePcx(generatedFile("title1.dat"), one));
  IndexedImage seven;
  ASSERT_TRUE(decodePcx(generatedFile("title7.dat"), seven));
  for (int y = 0; y < 200; y += 9)
    for (int x = 0; x < 320; x += 7) {
      ASSERT_EQ(sheetAt(6, x, y), tinted[five.at(x, y)]) << x << "," << y;
      ASSERT_EQ(sheetAt(0, x, y), one.palette[one.at(x, y)]) << x << "," << y;
      ASSERT_EQ(sheetAt(9, x, y), seven.palette[seven.at(x, y)]) << x << "," << y;
    }
}

TEST(ContactSheet, RefusesAFolderWithoutThePictures) {
  TempFolder empty;
  const ProgramRun run =
      runProgramOfBuild("zebranium-contactsheet", {empty.path(), empty.file("sheet.png")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("title1.dat"), std::string::npos) << run.err;
}

} // namespace
