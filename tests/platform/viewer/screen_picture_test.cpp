// SPDX-License-Identifier: GPL-2.0-or-later
// The screen as the VGA scans it out: mode 13h memory in the DAC's colours,
// text cells in the font with the VGA's ninth column, and the snapshot that
// tells whether the picture changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/pc/console_font.h"
#include "platform/pc/machine.h"
#include "platform/pc/pc.h"
#include "platform/pc/vga_defaults.h"
#include "platform/viewer/screen_picture.h"
#include "support/test_machine.h"

namespace {

// Loads one DAC entry through its ports: the index goes out once, then red, green and blue in that
// order, since the three data writes are told apart only by their sequence. Values are six-bit, 0
// to 63.
void setDac(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
  portOut(PORT_DAC_WRITE_INDEX, index);
  portOut(PORT_DAC_DATA, r);
  portOut(PORT_DAC_DATA, g);
  portOut(PORT_DAC_DATA, b);
}

// Gives the colour index, not the RGB value. Rows lie one after another without padding, so (319,
// 199) in a picture 320 wide is byte 320 * 199 + 319 = 63999. Nothing checks the range, so x and y
// must lie inside the picture.
uint8_t pixelAt(const ScreenPicture& picture, int x, int y) {
  return picture
      .rows[static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)];
}

// The expected values fit the top two bits being repeated at the bottom: 32 gives 128 + 2 = 130,
// and 63 gives 252 + 3 = 255, so full brightness is reached. The last case has bit 6 set and must
// come out as 63 does.
TEST(DacTo8, SpreadsSixBitsOverTheWholeByte) {
  const struct {
    uint8_t dac, expected;
  } cases[] = {{0, 0}, {1, 4}, {21, 85}, {32, 130}, {42, 170}, {63, 255}, {64 + 63, 255}};
  for (const auto& c : cases)
    EXPECT_EQ(dacTo8(c.dac), c.expected) << int{c.dac};
}

TEST(ScreenPictureTest, GraphicsAreTheVideoMemoryInTheDacsColours) {
  startTestMachine();
  biosSetVideoMode(VIDEO_MODE_GRAPHICS);
  vgaWriteByte(0, 200);
  // The last pixel of the screen; together with the first it shows up a wrong width or row order.
  vgaWriteByte(VGA_WIDTH * 199 + 319, 201);
  setDac(200, 63, 0, 32);
  setDac(201, 1, 2, 3);
  ScreenPicture picture;
  takeScreenPicture(picture);
  EXPECT_EQ(picture.width, 320);
  EXPECT_EQ(picture.height, 200);
  EXPECT_EQ(picture.colourCount, 256);
  // Compares addresses, so a later write to video memory shows through a picture already taken.
  EXPECT_EQ(picture.rows, machineVideoMemory()) << "the memory itself, not a copy";
  EXPECT_EQ(pixelAt(picture, 0, 0), 200);
  EXPECT_EQ(pixelAt(picture, 319, 199), 201);
  // Packed as 0xRRGGBB after widening: 63, 0, 32 become FF, 00, 82. The palette array holds the
  // same colours as separate bytes, three to an entry.
  EXPECT_EQ(picture.colours[200], 0xFF0082u);
  EXPECT_EQ(picture.colours[201], 0x04080Cu);
  EXPECT_EQ(picture.palette[200 * 3], 255);
  EXPECT_EQ(picture.palette[201 * 3 + 2], 12);
}

struct TextCase {
  int cellWidth;
  uint8_t character;
  bool ninthRepeatsEighth; // line drawing 0xC0-0xDF
};

class TextCells : public testing::TestWithParam<TextCase> {};

// Puts one character at row 3, column 5 and checks each pixel of its cell against the font, so its
// top left pixel is at x = 5 * cellWidth, y = 48.
TEST_P(TextCells, DrawTheFontsGlyphInTheCellsColours) {
  const TextCase& c = GetParam();
  startTestMachine();
  biosSetVideoMode(VIDEO_MODE_TEXT);
  // Bright yellow on blue with the blink bit, which shows no colour.
  textPutCell(3, 5, c.character, 0x80 | 0x10 | 0x0E);
  ScreenPicture picture;
  takeScreenPicture(picture, c.cellWidth);
  // Asserted rather than expected, because pixelAt steps by the width and a wrong size could send
  // the reads below out of the picture.
  ASSERT_EQ(picture.width, 80 * c.cellWidth);
  ASSERT_EQ(picture.height, 25 * 16);
  EXPECT_EQ(picture.colourCount, 16);
  const uint8_t* glyph = tallGlyph(c.character);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < c.cellWidth; ++x) {
      // Bit 7 of a glyph row is the leftmost pixel. The glyph has only eight bits, so x = 8 has
      // none of its own: it repeats bit 0 or stays background.
      const bool on =
          x < 8 ? (glyph[y] & (0x80 >> x)) != 0 : c.ninthRepeatsEighth && (glyph[y] & 1) != 0;
      EXPECT_EQ(pixelAt(picture, 5 * c.cellWidth + x, 3 * 16 + y), on ? 0x0E : 0x01)
          << x << "," << y;
    }
  }
  // The cell beside it: the default grey on black, blank.
  EXPECT_EQ(pixelAt(picture, 6 * c.cellWidth + 4, 3 * 16 + 8), 0);
  // A text colour reaches the DAC in two steps: the palette entry turns 0 to 15 into a DAC index,
  // which times three is the offset of its red byte.
  for (int colour = 0; colour < 16; ++colour) {
    const uint8_t* dac = machineDac() + textPaletteEntry(static_cast<uint8_t>(colour)) * 3;
    EXPECT_EQ(picture.colours[colour],
              uint32_t{dacTo8(dac[0])} << 16 | uint32_t{dacTo8(dac[1])} << 8 | dacTo8(dac[2]))
        << colour;
  }
}

// 0xB3 and 0xE0 lie outside 0xC0-0xDF, so their ninth column stays background, though 0xB3 is a
// line drawing character too.
INSTANTIATE_TEST_SUITE_P(Cells, TextCells,
                         testing::Values(TextCase{TEXT_CELL_WIDE, 'A', false},
                                         TextCase{TEXT_CELL_WIDE, 0xC4, true},  // a line across
                                         TextCase{TEXT_CELL_WIDE, 0xDB, true},  // a full block
                                         TextCase{TEXT_CELL_WIDE, 0xB3, false}, // a line down
                                         TextCase{TEXT_CELL_WIDE, 0xE0, false},
                                         TextCase{TEXT_CELL_NARROW, 0xC4, false}));

TEST(ScreenState, ChangesExactlyWhenThePictureDoes) {
  startTestMachine();
  biosSetVideoMode(VIDEO_MODE_GRAPHICS);
  std::vector<uint8_t> first;
  std::vector<uint8_t> now;
  snapshotScreenState(first);
  // Two snapshots with nothing done between them must be equal, so the state may hold nothing that
  // moves by itself, such as a count.
  snapshotScreenState(now);
  EXPECT_EQ(now, first);
  vgaWriteByte(1000, 9);
  snapshotScreenState(now);
  EXPECT_NE(now, first) << "a pixel";
  vgaWriteByte(1000, 0);
  snapshotScreenState(now);
  EXPECT_EQ(now, first) << "the pixel put back";
  setDac(77, 10, 20, 30);
  snapshotScreenState(now);
  EXPECT_NE(now, first) << "a colour";

  biosSetVideoMode(VIDEO_MODE_TEXT);
  std::vector<uint8_t> text;
  snapshotScreenState(text);
  EXPECT_NE(text, first) << "the mode";
  // The last cell of the 25 by 80 screen, so a snapshot that stops short of the end is noticed.
  textPutCell(24, 79, 'z', 0x07);
  snapshotScreenState(now);
  EXPECT_NE(now, text) << "a cell";
  textPutCell(24, 79, ' ', 0x07);
  snapshotScreenState(now);
  EXPECT_EQ(now, text) << "the cell put back";
}

} // namespace
