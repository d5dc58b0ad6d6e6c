// SPDX-License-Identifier: GPL-2.0-or-later
// The picture's three looks: each against its plain definition at the
// sizes the window, the page and captures use; what each look promises
// (sharp: only the picture's colours, in whole rows; crt: scanlines and
// stripes, its light kept); their names and F11's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/viewer/picture_scaler.h"
#include "platform/viewer/screen_picture.h"
#include "reference/plain_looks.h"
#include "reference/scattered_picture.h"

namespace {

int channelDifference(uint32_t a, uint32_t b) {
  int most = 0;
  for (int shift : {0, 8, 16})
    most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                   static_cast<int>((b >> shift) & 0xFF)));
  return most;
}

// One scaler through every case, as a window through looks and sizes: a
// layout left from the case before would show.
TEST(PictureLooks, EachLookDrawsItsPlainDefinitionAtEverySize) {
  const ScreenPicture graphics = scatteredPicture(320, 200, 256);
  const ScreenPicture text = scatteredPicture(720, 400, 16);
  const struct {
    int width, height;
  } sizes[] = {{640, 480}, {1440, 1080}, {1000, 750}, {320, 240}, {533, 400}, {960, 720}};
  PictureScaler scaler;
  for (PictureLook look : {PictureLook::Sharp, PictureLook::Smooth, PictureLook::Crt}) {
    // The fixed-point blends truncate where the definition does not round.
    const int tolerance = look == PictureLook::Sharp ? 0 : 3;
    for (const ScreenPicture* picture : {&graphics, &text}) {
      for (const auto& size : sizes) {
        SCOPED_TRACE(std::string(pictureLookName(look)) + " " + std::to_string(picture->width) +
                     "x" + std::to_string(picture->height) + " to " + std::to_string(size.width) +
                     "x" + std::to_string(size.height));
        // Drawn into a wider buffer: the pitch is kept, nothing beside it touched.
        const int pitch = size.width + 3;
        std::vector<uint32_t> out(static_cast<size_t>(pitch) * size.height, 0xABCDEFu);
        scaler.setLook(look);
        scaler.draw(*picture, out.data(), pitch, size.width, size.height);
        const std::vector<uint32_t> plain = plainLook(*picture, look, size.width, size.height);
        int worst = 0;
        for (int y = 0; y < size.height; ++y) {
          for (int x = 0; x < size.width; ++x)
            worst =
                std::max(worst, channelDifference(out[static_cast<size_t>(y) * pitch + x],
                                                  plain[static_cast<size_t>(y) * size.width + x]));
          for (int x = size.width; x < pitch; ++x)
            ASSERT_EQ(out[static_cast<size_t>(y) * pitch + x], 0xABCDEFu);
        }
        EXPECT_LE(worst, tolerance);
      }
    }
  }
}

TEST(PictureLooks, SharpPlacesWholeRowsInFourByThree) {
  const struct {
    int width, height, rows;
    PictureRect want;
  } table[] = {
      {1440, 1080, 200, {53, 40, 1333, 1000}},  // five copies of each row
      {1440, 1080, 400, {186, 140, 1067, 800}}, // the text screen: two
      {640, 480, 200, {53, 40, 533, 400}},      {320, 240, 200, {26, 20, 267, 200}},
      {800, 600, 200, {0, 0, 800, 600}}, // exactly three
      {320, 240, 400, {0, 0, 320, 240}}, // smaller than the source: all of it
  };
  for (const auto& row : table) {
    SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
    const PictureRect r = lookPictureRect(PictureLook::Sharp, row.width, row.height, row.rows);
    EXPECT_EQ(r.x, row.want.x);
    EXPECT_EQ(r.y, row.want.y);
    EXPECT_EQ(r.w, row.want.w);
    EXPECT_EQ(r.h, row.want.h);
    for (PictureLook other : {PictureLook::Smooth, PictureLook::Crt}) {
      const PictureRect all = lookPictureRect(other, row.width, row.height, row.rows);
      EXPECT_EQ(all.w, row.width);
      EXPECT_EQ(all.h, row.height);
    }
  }
}

// No colour the picture does not hold, every source row the same number of
// output rows, every column one of two widths.
TEST(PictureLooks, SharpShowsOnlyThePicturesColoursInWholeRows) {
  const ScreenPicture picture = scatteredPicture(320, 200, 256);
  std::set<uint32_t> held(picture.colours, picture.colours + 256);
  std::vector<uint8_t> rgb;
  drawPictureRgb(picture, 1440, 1080, rgb, PictureLook::Sharp);
  const PictureRect inner = lookPictureRect(PictureLook::Sharp, 1440, 1080, 200);
  auto pixel = [&](int x, int y) {
    const uint8_t* p = rgb.data() + (static_cast<size_t>(y) * 1440 + x) * 3;
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  };
  for (int y = 0; y < 1080; ++y) {
    for (int x = 0; x < 1440; ++x) {
      const bool inside =
          x >= inner.x && x < inner.x + inner.w && y >= inner.y && y < inner.y + inner.h;
      if (inside) {
        ASSERT_TRUE(held.count(pixel(x, y))) << x << "," << y;
      } else {
        ASSERT_EQ(pixel(x, y), 0u) << x << "," << y;
      }
    }
  }
  for (int y = 0; y < inner.h; ++y)
    for (int x = inner.x; x < inner.x + inner.w; ++x)
      ASSERT_EQ(pixel(x, inner.y + y), pixel(x, inner.y + y / 5 * 5)) << x << "," << y;
  // Runs of a column's colour along a row cover 4 or 5 output columns.
  std::vector<int> widths;
  int run = 1;
  for (int x = inner.x + 1; x < inner.x + inner.w; ++x) {
    bool same = true;
    for (int y = inner.y; y < inner.y + inner.h && same; y += 5)
      same = pixel(x, y) == pixel(x - 1, y);
    if (same) {
      ++run;
    } else {
      widths.push_back(run);
      run = 1;
    }
  }
  widths.push_back(run);
  EXPECT_EQ(widths.size(), 320u);
  for (int w : widths)
    EXPECT_TRUE(w == 4 || w == 5) << w;
}

// A plain grey picture in the crt look at 1440x1080: dark gaps between
// bright scanlines, each column's stripe colour strongest, and most of its
// light kept.
TEST(PictureLooks, CrtDrawsScanlinesThroughAGrilleAndKeepsItsLight) {
  ScreenPicture grey = scatteredPicture(320, 200, 1);
  grey.palette[0] = grey.palette[1] = grey.palette[2] = 128;
  grey.colours[0] = 0x808080;
  std::vector<uint8_t> rgb;
  drawPictureRgb(grey, 1440, 1080, rgb, PictureLook::Crt);
  std::vector<double> rowLight(1080, 0.0);
  double total = 0;
  for (int y = 0; y < 1080; ++y) {
    for (int x = 0; x < 1440; ++x) {
      const uint8_t* p = rgb.data() + (static_cast<size_t>(y) * 1440 + x) * 3;
      const int stripe = x % 3;
      for (int k = 0; k < 3; ++k) {
        if (k != stripe) {
          ASSERT_GT(p[stripe], p[k]) << x << "," << y;
        }
      }
      rowLight[y] += (p[0] + p[1] + p[2]) / 3.0;
    }
    rowLight[y] /= 1440;
    total += rowLight[y];
  }
  // Each scanline's centre row and the gap half a line on.
  for (int line = 1; line < 199; ++line) {
    const auto centre = static_cast<size_t>((line + 0.5) * 5.4);
    const auto gap = static_cast<size_t>((line + 1) * 5.4);
    EXPECT_LT(rowLight[gap], 0.75 * rowLight[centre]) << line;
  }
  EXPECT_GT(total / 1080, 0.7 * 128);
  EXPECT_LT(total / 1080, 1.05 * 128);

  // Where a source row gets under two output rows there are no lines to
  // draw: every row is as light as the next.
  const ScreenPicture text = [] {
    ScreenPicture t = scatteredPicture(720, 400, 1);
    t.colours[0] = 0x808080;
    t.palette[0] = t.palette[1] = t.palette[2] = 128;
    return t;
  }();
  drawPictureRgb(text, 640, 480, rgb, PictureLook::Crt);
  for (int y = 1; y < 480; ++y)
    ASSERT_TRUE(std::equal(rgb.begin() + y * 640 * 3, rgb.begin() + (y + 1) * 640 * 3, rgb.begin()))
        << y;
}

TEST(PictureLooks, NamesAndTheOrderF11Takes) {
  PictureLook look = PictureLook::Smooth;
  for (PictureLook l : {PictureLook::Sharp, PictureLook::Smooth, PictureLook::Crt}) {
    ASSERT_TRUE(pictureLookNamed(pictureLookName(l), look));
    EXPECT_EQ(look, l);
  }
  for (const char* bad : {"", "Sharp", "crt ", "vga", "smoothest"})
    EXPECT_FALSE(pictureLookNamed(bad, look)) << bad;
  EXPECT_EQ(nextPictureLook(PictureLook::Sharp), PictureLook::Smooth);
  EXPECT_EQ(nextPictureLook(PictureLook::Smooth), PictureLook::Crt);
  EXPECT_EQ(nextPictureLook(PictureLook::Crt), PictureLook::Sharp);
}

} // namespace
