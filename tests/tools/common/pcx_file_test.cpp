// SPDX-License-Identifier: GPL-2.0-or-later
// The PCX files the title pictures are kept in: what the writer stores reads
// back, and its runs are the kind any PCX reader decodes alike.
#include <gtest/gtest.h>

#include "tools/common/pcx_file.h"

namespace {

TEST(PcxWriter, HighValuesAndLongRunsSurviveTheRoundTrip) {
  IndexedImage image;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      image.set(x, y, static_cast<uint8_t>(y < 100 ? (x * 7 + y) & 0xFF : (x < 200 ? 0xC5 : 0x3F)));
  image.palette[0xC5] = {63, 0, 31};
  const auto bytes = encodePcx(image);
  IndexedImage back;
  ASSERT_TRUE(decodePcx(bytes, back));
  EXPECT_EQ(back.pixels, image.pixels);
  EXPECT_EQ(back.palette[0xC5], (Rgb{63, 0, 31}));
  // Palette bytes read back as component << 2 with the low bits from the top.
  EXPECT_EQ(bytes[bytes.size() - 768 + 3 * 0xC5], 255);
  EXPECT_EQ(bytes[bytes.size() - 768 + 3 * 0xC5 + 2], 31 * 4 + 1);
}

TEST(PcxWriter, EveryHighValueIsStoredAsARunAndNoRunCrossesARow) {
  IndexedImage image;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      image.set(x, y, static_cast<uint8_t>(x % 3 == 0 ? 0xFF : 0xC0 + (y & 0x3F)));
  const auto bytes = encodePcx(image);
  size_t at = 128;
  int column = 0;
  int rows = 0;
  while (rows < 200) {
    const uint8_t code = bytes[at++];
    int count = 1;
    if (code >= 0xC0) {
      count = code & 0x3F;
      ASSERT_GE(count, 1);
      ++at;
    }
    column += count;
    ASSERT_LE(column, 320) << "a run crosses the end of row " << rows;
    if (column == 320) {
      column = 0;
      ++rows;
    }
  }
  EXPECT_EQ(bytes[at], 12); // the palette marker follows the last row
  EXPECT_EQ(at + 1 + 768, bytes.size());
}

TEST(PcxWriter, AHeaderPromisingMorePixelsThanTheBytesHoldIsRefused) {
  // 65536 x 65536 from a file of 1000 bytes: refused before four gigabytes
  // are set aside for it (their count once overflowed an int). The same
  // bytes with a header that fits decode.
  std::vector<uint8_t> bytes(1000, 0);
  bytes[0] = 10;
  bytes[3] = 8;
  bytes[65] = 1;
  auto header = [&](int width, int height) {
    bytes[8] = static_cast<uint8_t>((width - 1) & 0xFF);
    bytes[9] = static_cast<uint8_t>((width - 1) >> 8);
    bytes[10] = static_cast<uint8_t>((height - 1) & 0xFF);
    bytes[11] = static_cast<uint8_t>((height - 1) >> 8);
    bytes[66] = static_cast<uint8_t>(width & 0xFF);
    bytes[67] = static_cast<uint8_t>(width >> 8);
  };
  IndexedImage image;
  header(65536, 65536);
  EXPECT_FALSE(decodePcx(bytes, image));
  for (size_t at = 128; at < bytes.size() - 769; at += 2) {
    bytes[at] = 0xC0 | 63;
    bytes[at + 1] = 5;
  }
  header(63 * 51, 1);
  ASSERT_TRUE(decodePcx(bytes, image));
  EXPECT_EQ(image.pixels, std::vector<uint8_t>(63 * 51, 5));
}

} // namespace
