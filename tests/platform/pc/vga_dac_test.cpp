// SPDX-License-Identifier: GPL-2.0-or-later
// The DAC as its ports drive it, and what the BIOS mode switch loads.
#include <gtest/gtest.h>

#include "platform/pc/pc.h"
#include "support/test_machine.h"

namespace {

const uint8_t* entry(int i) {
  // Each entry takes three bytes, in the order red, green, blue.
  return machineDac() + i * 3;
}

TEST(VgaDac, ThreeComponentsThenTheNextEntryByItself) {
  startTestMachine();
  portOut(PORT_DAC_WRITE_INDEX, 10);
  // Seven values fill entries 10 and 11 and then only the red of entry 12.
  const uint8_t values[] = {1, 2, 3, 4, 5, 6, 7};
  for (uint8_t v : values)
    portOut(PORT_DAC_DATA, v);
  EXPECT_EQ(entry(10)[0], 1);
  EXPECT_EQ(entry(10)[1], 2);
  EXPECT_EQ(entry(10)[2], 3);
  EXPECT_EQ(entry(11)[0], 4);
  EXPECT_EQ(entry(11)[2], 6);
  EXPECT_EQ(entry(12)[0], 7);
  // Entry 12's green was not written: it keeps the EGA default (42, 0, 21).
  EXPECT_EQ(entry(12)[2], 21);
}

TEST(VgaDac, KeepsOnlyTheLowSixBits) {
  startTestMachine();
  portOut(PORT_DAC_WRITE_INDEX, 0);
  // The top two bits are dropped, not clamped: 0xFF becomes 63, 64 becomes 0 and 0x41 becomes 1.
  portOut(PORT_DAC_DATA, 0xFF);
  portOut(PORT_DAC_DATA, 64);
  portOut(PORT_DAC_DATA, 0x41);
  EXPECT_EQ(entry(0)[0], 63);
  EXPECT_EQ(entry(0)[1], 0);
  EXPECT_EQ(entry(0)[2], 1);
}

TEST(VgaDac, IndexWriteRestartsAtRedAndEntry255WrapsToZero) {
  startTestMachine();
  portOut(PORT_DAC_WRITE_INDEX, 255);
  portOut(PORT_DAC_DATA, 9); // red of 255, then a new index write
  // Without the restart at red, 11 would land in the green of entry 255. Instead it replaces the
  // 9, 12 and 13 complete the entry, and 14 goes to the red of entry 0.
  portOut(PORT_DAC_WRITE_INDEX, 255);
  for (int v : {11, 12, 13, 14})
    portOut(PORT_DAC_DATA, static_cast<uint8_t>(v));
  EXPECT_EQ(entry(255)[0], 11);
  EXPECT_EQ(entry(255)[2], 13);
  EXPECT_EQ(entry(0)[0], 14);
}

TEST(BiosSetMode, TextModeLoadsTheEgaColoursAndClearsTheScreen) {
  startTestMachine();
  // A cell unlike the default in both character and attribute, so that the clearing shows.
  textPutCell(3, 4, 'X', 0x1F);
  biosSetVideoMode(VIDEO_MODE_TEXT);
  EXPECT_EQ(textCellCharacter(3, 4), ' ');
  EXPECT_EQ(textCellAttribute(3, 4), TEXT_ATTRIBUTE_DEFAULT);
  EXPECT_EQ(textCursorRow(), 0);
  EXPECT_EQ(textCursorColumn(), 0);
  // In an EGA colour number bits 0 to 2 add 42 to blue, green and red, and bits 3 to 5 add 21 to
  // the same three. Entry 20 is bits 2 and 4: red 42, green 21.
  struct Case {
    int entry;
    uint8_t r, g, b;
  };
  // Light grey text, brown (entry 20), dark grey and white of the bright set.
  for (const Case& c : {Case{7, 42, 42, 42}, Case{20, 42, 21, 0}, Case{56, 21, 21, 21},
                        Case{63, 63, 63, 63}, Case{1, 0, 0, 42}}) {
    EXPECT_EQ(entry(c.entry)[0], c.r) << c.entry;
    EXPECT_EQ(entry(c.entry)[1], c.g) << c.entry;
    EXPECT_EQ(entry(c.entry)[2], c.b) << c.entry;
  }
}

TEST(BiosSetMode, GraphicsModeLoadsTheStandardPaletteAndClearsMemory) {
  startTestMachine();
  biosSetVideoMode(VIDEO_MODE_GRAPHICS);
  vgaWriteByte(100, 5);
  // Setting the mode that is already on still clears the memory.
  biosSetVideoMode(VIDEO_MODE_GRAPHICS);
  EXPECT_EQ(machineVideoMemory()[100], 0);
  EXPECT_EQ(biosVideoMode(), VIDEO_MODE_GRAPHICS);
  struct Case {
    int entry;
    uint8_t r, g, b;
  };
  // After 16 EGA colours and 16 greys come 216 hues from entry 32: 24 to a saturation and 72 to a
  // brightness. So 56 is a paler 32, 104 a darker one, and 247 the last before the black entries.
  for (const Case& c :
       {Case{6, 42, 21, 0}, Case{15, 63, 63, 63}, Case{16, 0, 0, 0}, Case{23, 24, 24, 24},
        Case{31, 63, 63, 63}, Case{32, 0, 0, 63}, Case{40, 63, 0, 0}, Case{44, 63, 63, 0},
        Case{48, 0, 63, 0}, Case{55, 0, 16, 63}, Case{56, 31, 31, 63}, Case{104, 0, 0, 28},
        Case{247, 11, 12, 16}, Case{248, 0, 0, 0}}) {
    EXPECT_EQ(entry(c.entry)[0], c.r) << c.entry;
    EXPECT_EQ(entry(c.entry)[1], c.g) << c.entry;
    EXPECT_EQ(entry(c.entry)[2], c.b) << c.entry;
  }
}

} // namespace
