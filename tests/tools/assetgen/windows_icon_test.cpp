// SPDX-License-Identifier: GPL-2.0-or-later
// The Windows icon file: a directory of six pictures, each the painted icon
// at its size as an opaque 32-bit bitmap, rows from the bottom up.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tools/assetgen/icons.h"
#include "tools/assetgen/windows_icon.h"

namespace {

uint32_t read16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b.at(at) | (b.at(at + 1) << 8));
}

uint32_t read32(const std::vector<uint8_t>& b, size_t at) {
  return read16(b, at) | (read16(b, at + 2) << 16);
}

TEST(WindowsIcon, TheDirectoryNamesSixPicturesLaidEndToEnd) {
  const std::vector<uint8_t> ico = windowsIconBytes();
  ASSERT_GE(ico.size(), 6u);
  EXPECT_EQ(read16(ico, 0), 0u);
  EXPECT_EQ(read16(ico, 2), 1u) << "an icon, not a cursor";
  ASSERT_EQ(read16(ico, 4), WINDOWS_ICON_SIZES.size());
  size_t next = 6 + 16 * WINDOWS_ICON_SIZES.size();
  for (size_t i = 0; i < WINDOWS_ICON_SIZES.size(); ++i) {
    SCOPED_TRACE(WINDOWS_ICON_SIZES[i]);
    const size_t entry = 6 + 16 * i;
    const uint32_t side = static_cast<uint32_t>(WINDOWS_ICON_SIZES[i]);
    // One byte a side: 256 is written as 0.
    EXPECT_EQ(ico[entry], side & 0xFF);
    EXPECT_EQ(ico[entry + 1], side & 0xFF);
    EXPECT_EQ(read16(ico, entry + 4), 1u);
    EXPECT_EQ(read16(ico, entry + 6), 32u);
    const uint32_t bytes = read32(ico, entry + 8);
    const uint32_t mask = (side + 31) / 32 * 4 * side;
    EXPECT_EQ(bytes, 40 + side * side * 4 + mask);
    EXPECT_EQ(read32(ico, entry + 12), next);
    next += bytes;
  }
  EXPECT_EQ(next, ico.size()) << "nothing before, between or after the pictures";
}

// Each picture is paintIcon's at its size: its top row is the bitmap's last,
// each pixel blue, green, red and an opaque alpha.
TEST(WindowsIcon, EachPictureIsThePaintedIconBottomUpInBlueGreenRed) {
  const std::vector<uint8_t> ico = windowsIconBytes();
  for (size_t i = 0; i < WINDOWS_ICON_SIZES.size(); ++i) {
    const int side = WINDOWS_ICON_SIZES[i];
    SCOPED_TRACE(side);
    const size_t at = read32(ico, 6 + 16 * i + 12);
    ASSERT_EQ(read32(ico, at), 40u);
    EXPECT_EQ(read32(ico, at + 4), static_cast<uint32_t>(side));
    EXPECT_EQ(read32(ico, at + 8), static_cast<uint32_t>(2 * side)) << "the picture and its mask";
    EXPECT_EQ(read16(ico, at + 14), 32u);
    const std::vector<uint8_t> rgb = paintIcon(side);
    const size_t pixels = at + 40;
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        const size_t stored = pixels + static_cast<size_t>(((side - 1 - y) * side + x) * 4);
        const size_t painted = static_cast<size_t>((y * side + x) * 3);
        ASSERT_EQ(ico[stored], rgb[painted + 2]) << x << "," << y;
        ASSERT_EQ(ico[stored + 1], rgb[painted + 1]) << x << "," << y;
        ASSERT_EQ(ico[stored + 2], rgb[painted]) << x << "," << y;
        ASSERT_EQ(ico[stored + 3], 0xFF) << x << "," << y;
      }
    }
    // The mask is clear: the alpha alone says the picture is opaque.
    const size_t mask = pixels + static_cast<size_t>(side * side * 4);
    const size_t maskBytes = static_cast<size_t>((side + 31) / 32 * 4 * side);
    for (size_t k = 0; k < maskBytes; ++k)
      ASSERT_EQ(ico[mask + k], 0) << k;
  }
}

} // namespace
