// SPDX-License-Identifier: GPL-2.0-or-later
// Scaled sprites and the square blit: enlargement, clipping at the screen's
// edges, transparency and windows into a wider image.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "display/screen.h"
#include "intro/sprites.h"
#include "platform/pc/pc.h"
#include "support/test_machine.h"

// A failed allocation must reach the code as a null pointer.
extern "C" const char* __asan_default_options() {
  // AddressSanitizer would otherwise abort on a request that is too large, and the out-of-memory
  // test below would never reach the program's own message and exit code.
  return "allocator_may_return_null=1";
}

namespace {

constexpr uint8_t BACKGROUND = 0x77;

// A 320x200 sheet where no two nearby pixels are equal and none is 0.
std::vector<uint8_t> sheet() {
  // Values run from 1 to 255: a step right adds 1 and a step down adds 17, so a read that is off
  // by a column or a row shows up as a wrong value.
  std::vector<uint8_t> s(64000);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      s[static_cast<size_t>(y * 320 + x)] = static_cast<uint8_t>(1 + (x + 17 * y) % 255);
  return s;
}

// Each call starts a fresh machine and fills all 64000 pixels with BACKGROUND, so a check can tell
// untouched pixels from drawn ones.
void startScreen() {
  startTestMachine();
  biosSetVideoMode(VIDEO_MODE_GRAPHICS);
  std::vector<uint8_t> fill(64000, BACKGROUND);
  showPicture(fill.data());
}

uint8_t screenAt(int x, int y) {
  return machineVideoMemory()[y * 320 + x];
}

TEST(MakeScaledSprite, EverySourcePixelBecomesASolidBlock) {
  startTestMachine();
  const std::vector<uint8_t> source = sheet();
  struct Case {
    int32_t width, height, stride, scale, column, row;
  };
  // The last case treats the sheet as rows of 10 bytes, starting at byte 322, so its second source
  // row begins at byte 332. This shows that the row step comes from the stride and not from the
  // screen's width.
  const Case cases[] = {{22, 22, 320, 5, 43, 0},
                        {20, 20, 320, 9, 0, 0},
                        {7, 3, 320, 1, 100, 50},
                        {4, 6, 10, 3, 2, 1}};
  for (const Case& c : cases) {
    const uint8_t* from = source.data() + c.row * 320 + c.column;
    uint8_t* sprite = makeScaledSprite(c.width, c.height, c.stride, c.scale, from);
    ASSERT_NE(sprite, nullptr);
    const int32_t w = c.width * c.scale;
    for (int32_t Y = 0; Y < c.height * c.scale; ++Y) {
      // Integer division maps each block back to its source pixel: at scale 5, X 0 to 4 read
      // source column 0 and X 5 to 9 read column 1.
      for (int32_t X = 0; X < w; ++X)
        ASSERT_EQ(sprite[Y * w + X], from[(Y / c.scale) * c.stride + X / c.scale])
            << c.width << "x" << c.height << "*" << c.scale << " at " << X << "," << Y;
    }
    // The sprite belongs to the caller, who must release it with free.
    std::free(sprite);
  }
}

TEST(MakeScaledSprite, ScaleOneIsAPackedCopyOfTheRectangle) {
  startTestMachine();
  const std::vector<uint8_t> source = sheet();
  // Output rows lie 13 bytes apart although the source rows lie 320 apart.
  uint8_t* sprite = makeScaledSprite(13, 5, 320, 1, source.data() + 7 * 320 + 30);
  for (int r = 0; r < 5; ++r)
    EXPECT_EQ(0, std::memcmp(sprite + r * 13, source.data() + (7 + r) * 320 + 30, 13)) << r;
  std::free(sprite);
}

// Each scaled side is 65536 * 4096 = 2^28, so the sprite would need 2^56 bytes. The statement runs
// in a child process, which lets the test observe the exit without ending itself.
TEST(MakeScaledSpriteDeathTest, RunningOutOfMemoryEndsTheRunWith255) {
  const std::vector<uint8_t> source = sheet();
  EXPECT_EXIT(
      {
        startTestMachine();
        makeScaledSprite(1 << 16, 1 << 16, 320, 1 << 12, source.data());
      },
      ::testing::ExitedWithCode(255), "Not enough memory for a sprite");
}

TEST(BlitSquare, ClipsAtEveryEdgeWithoutWrapping) {
  struct Case {
    int32_t x, y, size;
  };
  // At x 300, y 190 a square of 30 keeps 20 columns and 10 rows. The last three squares lie wholly
  // off the screen and must leave it unchanged.
  const Case cases[] = {{-4, 49, 110}, {296, 50, 110}, {10, -7, 30}, {300, 190, 30},
                        {0, 0, 200},   {-30, 0, 20},   {320, 5, 10}, {5, 200, 10}};
  std::vector<uint8_t> packed(200 * 200);
  for (size_t i = 0; i < packed.size(); ++i)
    packed[i] = static_cast<uint8_t>(1 + i % 251);
  for (const Case& c : cases) {
    startScreen();
    blitSquare(c.x, c.y, c.size, 0, packed.data(), 0);
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        const bool inside = x >= c.x && x < c.x + c.size && y >= c.y && y < c.y + c.size;
        // The source index uses the full size even where the square is cut: with x at -4, screen
        // column 0 takes byte 4 of its packed row.
        const uint8_t expected =
            inside ? packed[static_cast<size_t>((y - c.y) * c.size + (x - c.x))] : BACKGROUND;
        ASSERT_EQ(screenAt(x, y), expected)
            << c.x << "," << c.y << " size " << c.size << " at " << x << "," << y;
      }
    }
  }
}

TEST(BlitSquare, AtMinusFourAndAt296DrawOnlyTheVisibleColumns) {
  startScreen();
  std::vector<uint8_t> packed(110 * 110, 9);
  // Columns 4 to 109 of the square land on screen columns 0 to 105, and its rows on 49 to 158.
  blitSquare(-4, 49, 110, 0, packed.data(), 0);
  EXPECT_EQ(screenAt(0, 49), 9);
  EXPECT_EQ(screenAt(105, 158), 9);
  EXPECT_EQ(screenAt(106, 100), BACKGROUND);
  EXPECT_EQ(screenAt(319, 48), BACKGROUND); // nothing wrapped onto the row above

  startScreen();
  blitSquare(296, 50, 110, 0, packed.data(), 0);
  EXPECT_EQ(screenAt(296, 50), 9);
  EXPECT_EQ(screenAt(319, 159), 9);
  EXPECT_EQ(screenAt(295, 50), BACKGROUND);
  for (int y = 50; y < 161; ++y)
    for (int x = 0; x < 24; ++x)
      ASSERT_EQ(screenAt(x, y), BACKGROUND) << x << "," << y; // nothing wrapped to the left
}

TEST(BlitSquare, TransparentOneSkipsZeroAndAnyOtherValueDrawsIt) {
  std::vector<uint8_t> packed(8 * 8);
  for (size_t i = 0; i < packed.size(); ++i)
    packed[i] = i % 3 == 0 ? 0 : static_cast<uint8_t>(i);
  // The values 2 and 255 show that the argument is a switch and not a colour key: with 2, pixels
  // of value 2 are still drawn, and so are zeros.
  for (uint8_t transparent : {uint8_t{1}, uint8_t{0}, uint8_t{2}, uint8_t{255}}) {
    startScreen();
    blitSquare(20, 30, 8, 0, packed.data(), transparent);
    for (int i = 0; i < 64; ++i) {
      const uint8_t v = packed[static_cast<size_t>(i)];
      const uint8_t expected = (v == 0 && transparent == 1) ? BACKGROUND : v;
      ASSERT_EQ(screenAt(20 + i % 8, 30 + i / 8), expected) << int{transparent} << " " << i;
    }
  }
  startScreen();
  std::vector<uint8_t> zeros(50 * 50, 0);
  blitSquare(10, 10, 50, 0, zeros.data(), 1);
  for (int i = 0; i < 64000; ++i)
    ASSERT_EQ(machineVideoMemory()[i], BACKGROUND);
}

TEST(BlitSquare, AStrideReadsAWindowOfAWiderImage) {
  const std::vector<uint8_t> picture = sheet();
  for (int32_t stride : {320, 0, -5}) {
    startScreen();
    // The source pointer is moved by the same 49 rows and 10 columns as the target, so with stride
    // 320 each screen pixel must equal the sheet's pixel at the same place.
    blitSquare(10, 49, 110, stride, picture.data() + 49 * 320 + 10, 0);
    for (int y = 49; y < 159; ++y) {
      for (int x = 10; x < 120; ++x) {
        // A stride of 0 or less reads packed rows of 110 bytes.
        const size_t offset = stride > 0
                                  ? static_cast<size_t>(y * 320 + x)
                                  : static_cast<size_t>(49 * 320 + 10 + (y - 49) * 110 + (x - 10));
        ASSERT_EQ(screenAt(x, y), picture[offset]) << stride << " at " << x << "," << y;
      }
    }
    EXPECT_EQ(screenAt(9, 49), BACKGROUND);
    EXPECT_EQ(screenAt(120, 158), BACKGROUND);
  }
}

} // namespace
