// The contact sheet: every picture in its own palette, picture 5 beside its
// tinted self.
#include <gtest/gtest.h>

#include "pcx_file.h"
#include "support/test_machine.h"
#include "tools/generated_assets.h"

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

TEST(ContactSheet, RefusesAFolderWithoutThePictures) {
  TempFolder empty;
  const ProgramRun run =
      runProgramOfBuild("zebranium-contactsheet", {empty.path(), empty.file("sheet.png")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("title1.dat"), std::string::npos) << run.err;
}

} // namespace
