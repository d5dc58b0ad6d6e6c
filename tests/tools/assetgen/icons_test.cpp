// SPDX-License-Identifier: GPL-2.0-or-later
// The program's icons: one picture at every size, the title's striped letter
// before its sky, written where the hicolor theme looks for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "support/generated_assets.h"
#include "support/test_machine.h"
#include "tools/assetgen/icons.h"
#include "tools/assetgen/pictures.h"

namespace {

struct Colour {
  int r, g, b;
};

Colour pixelOf(const std::vector<uint8_t>& rgb, int size, int x, int y) {
  const size_t at = static_cast<size_t>((y * size + x) * 3);
  return {rgb[at], rgb[at + 1], rgb[at + 2]};
}

// The mean difference per component between an icon and the large one
// reduced to its size: each pixel against the large pixels whose centres fall
// on it.
double meanDifferenceFromLarge(const std::vector<uint8_t>& icon, int size,
                               const std::vector<uint8_t>& large, int largeSize) {
  long total = 0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      long sum[3] = {0, 0, 0};
      long n = 0;
      for (int ly = 0; ly < largeSize; ++ly) {
        if ((2 * ly + 1) * size / (2 * largeSize) != y)
          continue;
        for (int lx = 0; lx < largeSize; ++lx) {
          if ((2 * lx + 1) * size / (2 * largeSize) != x)
            continue;
          const Colour c = pixelOf(large, largeSize, lx, ly);
          sum[0] += c.r;
          sum[1] += c.g;
          sum[2] += c.b;
          ++n;
        }
      }
      const Colour c = pixelOf(icon, size, x, y);
      total +=
          std::labs(c.r - sum[0] / n) + std::labs(c.g - sum[1] / n) + std::labs(c.b - sum[2] / n);
    }
  }
  return static_cast<double>(total) / (size * size * 3);
}

TEST(Icons, EverySizeIsTheSamePictureScaled) {
  const int largest = ICON_SIZES.back();
  const std::vector<uint8_t> large = paintIcon(largest);
  for (const int size : ICON_SIZES) {
    const std::vector<uint8_t> icon = size == largest ? large : paintIcon(size);
    ASSERT_EQ(icon.size(), static_cast<size_t>(size * size * 3)) << size;
    const double difference = meanDifferenceFromLarge(icon, size, large, largest);
    // Painted afresh at each size, edges and grid lines fall a little
    // otherwise (up to 6 levels at 16 pixels); the picture mirrored or moved by
    // one pixel differs by 12 or more.
    EXPECT_LE(difference, 8) << size;
  }
}

TEST(Icons, ShowTheTitlesStripedLetterBeforeItsSky) {
  const std::vector<uint8_t> icon = paintIcon(256);
  // The top corners are the title's sky at its top, palette 2 entry 16.
  const Rgb sky = paintTitle().palette[16];
  for (const int x : {0, 255}) {
    const Colour c = pixelOf(icon, 256, x, 0);
    EXPECT_NEAR(c.r, sky.r * 4, 8) << x;
    EXPECT_NEAR(c.g, sky.g * 4, 8) << x;
    EXPECT_NEAR(c.b, sky.b * 4, 8) << x;
  }
  // Across the letter's top bar, near-white and near-black bands alternate.
  int bands = 0;
  int last = 0;
  for (int x = 90; x < 166; ++x) {
    const Colour c = pixelOf(icon, 256, x, 41);
    const int lo = std::min({c.r, c.g, c.b});
    const int hi = std::max({c.r, c.g, c.b});
    const int band = lo > 150 ? 1 : hi < 90 ? -1 : 0;
    if (band != 0 && band != last) {
      ++bands;
      last = band;
    }
  }
  EXPECT_GE(bands, 3);
}

// The maskable icon is the icon at four fifths of its size, pixel for pixel,
// the rest sky above the horizon and ground below it, no letter.
TEST(Icons, TheMaskableIconIsTheIconInTheMiddleWithItsSkyAndGroundToTheEdges) {
  const std::vector<uint8_t> icon = paintIcon(256);
  const std::vector<uint8_t> maskable = paintMaskableIcon(320);
  ASSERT_EQ(maskable.size(), static_cast<size_t>(320 * 320 * 3));
  size_t differing = 0;
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const Colour a = pixelOf(icon, 256, x, y);
      const Colour b = pixelOf(maskable, 320, x + 32, y + 32);
      differing += a.r != b.r || a.g != b.g || a.b != b.b;
    }
  }
  EXPECT_EQ(differing, 0u);
  // Around it the sky goes on to the edges: its top corners the sky's top,
  // and along every row above the horizon (132 of the layout's 200 rows,
  // here row 201) the colour of the icon's own edge in that row, where the
  // letter never reaches.
  const Rgb sky = paintTitle().palette[16];
  for (const int x : {0, 319}) {
    const Colour corner = pixelOf(maskable, 320, x, 0);
    EXPECT_NEAR(corner.r, sky.r * 4, 8);
    EXPECT_NEAR(corner.g, sky.g * 4, 8);
    EXPECT_NEAR(corner.b, sky.b * 4, 8);
  }
  for (int y = 0; y < 195; ++y) {
    for (const auto& [x, edgeX] : {std::pair{0, 32}, {16, 32}, {303, 287}, {319, 287}}) {
      const Colour c = pixelOf(maskable, 320, x, y);
      const Colour edge = pixelOf(maskable, 320, edgeX, y);
      EXPECT_LT(std::abs(c.r - edge.r) + std::abs(c.g - edge.g) + std::abs(c.b - edge.b), 60)
          << x << "," << y;
    }
  }
}

TEST(Icons, TheGeneratorWritesEverySizeWhereTheThemeLooks) {
  TempFolder out;
  const ProgramRun run = runProgramOfBuild("zebranium-assetgen", {"--icons", out.path()});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const int size : ICON_SIZES) {
    const std::string edge = std::to_string(size);
    const std::string path = out.path() + "/" + edge + "x" + edge + "/apps/zebranium.png";
    const std::string rgb = commandOutput("convert '" + path + "' -depth 8 rgb:-");
    const std::vector<uint8_t> painted = paintIcon(size);
    EXPECT_EQ(std::vector<uint8_t>(rgb.begin(), rgb.end()), painted) << path;
  }
}

TEST(Icons, TheGeneratorWritesTheMaskableIcon) {
  TempFolder out;
  const ProgramRun run =
      runProgramOfBuild("zebranium-assetgen", {"--maskable-icon", out.file("maskable.png")});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string rgb =
      commandOutput("convert '" + out.file("maskable.png") + "' -depth 8 rgb:-");
  EXPECT_EQ(std::vector<uint8_t>(rgb.begin(), rgb.end()), paintMaskableIcon(MASKABLE_ICON_SIZE));
}

TEST(Icons, RefuseAFolderTheyCannotBeWrittenInto) {
  TempFolder out;
  out.write("taken", std::string("a file"));
  const ProgramRun run = runProgramOfBuild("zebranium-assetgen", {"--icons", out.file("taken")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(out.file("taken") + "/16x16/apps"), std::string::npos) << run.err;
  EXPECT_EQ(readFileText(out.file("taken")), "a file");
}

} // namespace
