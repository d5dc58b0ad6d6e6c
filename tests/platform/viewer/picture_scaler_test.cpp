// SPDX-License-Identifier: GPL-2.0-or-later
// The picture enlarged to an output: whole factors as plain copies with no
// colour mixed, a remaining step that mixes only neighbours, the pitch kept,
// and a scaler drawing one size after another as a fresh one would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "platform/viewer/picture_scaler.h"
#include "platform/viewer/screen_picture.h"

namespace {

// A mode 13h picture of pseudo-random pixels over a palette of distinct
// colours, so that any mixing shows as a colour outside it.
ScreenPicture noisePicture(int width, int height, uint32_t seed) {
  ScreenPicture picture;
  picture.width = width;
  picture.height = height;
  picture.colourCount = 256;
  for (int i = 0; i < 256; ++i) {
    const auto c = static_cast<uint32_t>(i);
    // The low byte is the index itself, so no two entries are equal whatever the other two bytes
    // do. Index 2 gives red 74, green 215 and blue 2, or 0x4AD702.
    picture.colours[i] = ((c * 37u) & 0xFF) << 16 | ((c * 101u + 13u) & 0xFF) << 8 | c;
  }
  picture.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (uint8_t& p : picture.pixels) {
    // The seed wraps at 32 bits, and the same seed gives the same picture in every run. The pixel
    // comes from bits 16 to 23, as the lowest bits of such a generator repeat after a few steps.
    seed = seed * 1103515245u + 12345u;
    p = static_cast<uint8_t>(seed >> 16);
  }
  // rows points into the picture's own pixels, so it is set only after the resize. Later changes
  // to the pixels must not move the buffer.
  picture.rows = picture.pixels.data();
  return picture;
}

// The rows lie one after another without padding, and x and y must be inside the picture, since
// nothing checks them here.
uint32_t sourceColour(const ScreenPicture& picture, int x, int y) {
  return picture.colours[picture.rows[static_cast<size_t>(y) * static_cast<size_t>(picture.width) +
                                      static_cast<size_t>(x)]];
}

std::vector<uint32_t> drawn(PictureScaler& scaler, const ScreenPicture& picture, int width,
                            int height) {
  // The fill is no colour of noisePicture's palette: the entry with blue 0xAD has red 1, not 0. A
  // pixel the scaler leaves out therefore shows up as a difference.
  std::vector<uint32_t> out(static_cast<size_t>(width) * static_cast<size_t>(height), 0xDEAD);
  scaler.draw(picture, out.data(), width, width, height);
  return out;
}

// The output must be a whole multiple of the source each way, as the test divides one by the other
// in integers.
struct WholeCase {
  int sourceWidth, sourceHeight, width, height;
};

class WholeFactors : public testing::TestWithParam<WholeCase> {};

TEST_P(WholeFactors, CopyEverySourcePixelIntoItsBlockAndMixNothing) {
  const WholeCase& c = GetParam();
  const ScreenPicture picture = noisePicture(c.sourceWidth, c.sourceHeight, 7);
  PictureScaler scaler;
  const std::vector<uint32_t> out = drawn(scaler, picture, c.width, c.height);
  // For 320x200 at 1600x1200 this gives 5 across and 6 down, so output pixel 7,13 must be source
  // pixel 1,2.
  const int across = c.width / c.sourceWidth;
  const int down = c.height / c.sourceHeight;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x)
      ASSERT_EQ(out[static_cast<size_t>(y) * static_cast<size_t>(c.width) + static_cast<size_t>(x)],
                sourceColour(picture, x / across, y / down))
          << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Sizes, WholeFactors,
                         testing::Values(WholeCase{320, 200, 320, 200},   // as it stands
                                         WholeCase{320, 200, 1600, 1200}, // the sharp 4:3 size
                                         WholeCase{320, 200, 640, 400},   // the runner's frames
                                         WholeCase{720, 400, 1440, 1200}, // text, 2 by 3
                                         WholeCase{320, 200, 960, 200})); // one way only

TEST(PictureScaler, TheLastStepMixesOnlyNeighbouringPixelsAndKeepsTheirOrder) {
  // 320x200 at 1440x1080: 5 across to 1600 then down to 1440; 6 down to 1200
  // then down to 1080.
  const ScreenPicture picture = noisePicture(320, 200, 11);
  PictureScaler scaler;
  const std::vector<uint32_t> out = drawn(scaler, picture, 1440, 1080);
  std::set<uint32_t> palette(picture.colours, picture.colours + 256);
  size_t mixed = 0;
  for (int y = 0; y < 1080; ++y) {
    // The destination pixel's centre in source pixels, and its neighbours.
    const int sy = static_cast<int>((y + 0.5) * 200 / 1080);
    for (int x = 0; x < 1440; ++x) {
      // Column 700 has its centre at 700.5 * 320 / 1440 = 155.67, so it lies in source column 155.
      // The last column, 1439, gives 319.
      const int sx = static_cast<int>((x + 0.5) * 320 / 1440);
      const uint32_t got = out[static_cast<size_t>(y) * 1440 + static_cast<size_t>(x)];
      // A mixture can happen to equal a palette colour, so this counts at least some of the mixed
      // pixels, perhaps not all of them.
      if (!palette.count(got))
        ++mixed;
      // Each component lies within the 3x3 source neighbourhood's range.
      for (const int shift : {16, 8, 0}) {
        int low = 255;
        int high = 0;
        // An output pixel near the edge of a source pixel may take in the next one, so one
        // neighbour each way is allowed. At the border the clamp repeats the edge pixel.
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = std::clamp(sx + dx, 0, 319);
            const int ny = std::clamp(sy + dy, 0, 199);
            const int v = static_cast<int>(sourceColour(picture, nx, ny) >> shift & 0xFF);
            low = std::min(low, v);
            high = std::max(high, v);
          }
        // The range is checked for each component alone. It catches a pixel fetched from too far
        // off, and also a blend that overshoots its sources.
        const int v = static_cast<int>(got >> shift & 0xFF);
        ASSERT_GE(v, low) << x << "," << y;
        ASSERT_LE(v, high) << x << "," << y;
      }
    }
  }
  EXPECT_GT(mixed, 0u) << "a reduction that mixes nothing is a nearest-neighbour scale";
  // Corners are the source's corners unmixed.
  EXPECT_EQ(out[0], sourceColour(picture, 0, 0));
  EXPECT_EQ(out[1440 * 1080 - 1], sourceColour(picture, 319, 199));
}

TEST(PictureScaler, AFlatPictureStaysFlatAtAnySize) {
  ScreenPicture picture = noisePicture(320, 200, 3);
  // Filling keeps the buffer where it is, so rows stays valid.
  std::fill(picture.pixels.begin(), picture.pixels.end(), uint8_t{42});
  PictureScaler scaler;
  // The sizes cover a reduction to a single pixel, a slight enlargement and one just short of a
  // whole size. Blending equal colours must lose nothing to rounding, so the weights have to add
  // up to exactly one.
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{1, 1}, {333, 250}, {1439, 1079}})
    for (const uint32_t p : drawn(scaler, picture, w, h))
      ASSERT_EQ(p, picture.colours[42]) << w << "x" << h;
}

TEST(PictureScaler, DrawsOnlyItsRectangleOfAWiderBuffer) {
  const ScreenPicture picture = noisePicture(320, 200, 5);
  PictureScaler scaler;
  // The pitch counts pixels, not bytes. The picture takes the top left 640x480, leaving 60 columns
  // to its right and 20 rows below that must keep their fill.
  const int pitch = 700;
  std::vector<uint32_t> buffer(static_cast<size_t>(pitch) * 500, 0xDEAD);
  scaler.draw(picture, buffer.data(), pitch, 640, 480);
  // The same picture drawn with a pitch equal to its width: the pitch may change where pixels lie,
  // never their colours.
  PictureScaler fresh;
  const std::vector<uint32_t> alone = drawn(fresh, picture, 640, 480);
  for (int y = 0; y < 500; ++y)
    for (int x = 0; x < pitch; ++x) {
      const uint32_t got = buffer[static_cast<size_t>(y) * pitch + static_cast<size_t>(x)];
      if (x < 640 && y < 480)
        ASSERT_EQ(got, alone[static_cast<size_t>(y) * 640 + static_cast<size_t>(x)]);
      else
        ASSERT_EQ(got, 0xDEADu) << x << "," << y;
    }
}

TEST(PictureScaler, OneScalerDrawsEachSizeAndEachPictureAsAFreshOneWould) {
  // A window resized, the mode changed (text to graphics), the picture
  // changed at one size: nothing of an earlier draw may stay behind.
  const ScreenPicture graphics = noisePicture(320, 200, 1);
  const ScreenPicture other = noisePicture(320, 200, 2);
  const ScreenPicture text = noisePicture(720, 400, 9);
  struct Step {
    const ScreenPicture* picture;
    int width, height;
  };
  // The steps change the height alone, the width alone, the picture alone and then the source size
  // at the same output, so a layout kept under too few of these would show. The text at 720x400
  // needs no scaling at all.
  const Step steps[] = {{&graphics, 800, 600},  {&graphics, 800, 700}, {&graphics, 1024, 700},
                        {&other, 1024, 700},    {&text, 1024, 700},    {&text, 720, 400},
                        {&graphics, 1440, 1080}};
  PictureScaler reused;
  for (const Step& step : steps) {
    // The fresh scaler has no earlier draw to remember, so it gives the expected picture for this
    // step.
    PictureScaler fresh;
    EXPECT_EQ(drawn(reused, *step.picture, step.width, step.height),
              drawn(fresh, *step.picture, step.width, step.height))
        << step.picture->width << " at " << step.width << "x" << step.height;
  }
}

TEST(PictureScaler, DrawsNothingWithoutAPictureOrARectangle) {
  PictureScaler scaler;
  ScreenPicture none;
  // One buffer serves all three draws, so a single check at the end catches a write by any of
  // them.
  std::vector<uint32_t> out(16, 0xDEAD);
  scaler.draw(none, out.data(), 4, 4, 4);
  const ScreenPicture picture = noisePicture(320, 200, 4);
  // An empty width and an empty height are tried separately, as each must stop the draw by itself.
  scaler.draw(picture, out.data(), 4, 0, 4);
  scaler.draw(picture, out.data(), 4, 4, 0);
  for (const uint32_t p : out)
    EXPECT_EQ(p, 0xDEADu);
}

TEST(PictureScaler, TheRgbPictureIsTheScalersInRedGreenBlueBytes) {
  const ScreenPicture picture = noisePicture(320, 200, 8);
  std::vector<uint8_t> rgb;
  // No look is named here, so this also holds the default of drawPictureRgb to that of a new
  // scaler.
  drawPictureRgb(picture, 333, 250, rgb);
  PictureScaler scaler;
  const std::vector<uint32_t> out = drawn(scaler, picture, 333, 250);
  // The size must be right before the loop, which reads three bytes for each pixel: 333 * 250 * 3
  // = 249750.
  ASSERT_EQ(rgb.size(), out.size() * 3);
  for (size_t i = 0; i < out.size(); ++i) {
    // The scaler packs red in bits 16 to 23, green in 8 to 15 and blue in the lowest byte, so
    // 0x4AD702 becomes the bytes 4A, D7, 02.
    ASSERT_EQ(rgb[i * 3], static_cast<uint8_t>(out[i] >> 16));
    ASSERT_EQ(rgb[i * 3 + 1], static_cast<uint8_t>(out[i] >> 8));
    ASSERT_EQ(rgb[i * 3 + 2], static_cast<uint8_t>(out[i]));
  }
}

} // namespace
