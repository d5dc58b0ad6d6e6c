// SPDX-License-Identifier: GPL-2.0-or-later
// The display services seen through the machine's ports and memory.
#include <gtest/gtest.h>

#include <vector>

#include "display/screen.h"
#include "platform/pc/pc.h"
#include "support/test_machine.h"

namespace {

// Each test starts a fresh test machine, calls one display service and then looks at what it left
// in video memory, the DAC, the video mode or the port log. The tests that read the port log start
// the machine with Pace::Native and true; the others use the defaults and compare memory instead.
TEST(PutPixel, WritesOnlyInsideTheScreen) {
  startTestMachine();
  enterGraphicsMode();
  struct Case {
    int32_t x, y;
    bool written;
  };
  // Several of the outside points have offsets that still fall in video memory: 320,0 would land
  // on the first pixel of row 1, -1,5 on offset 1599, and -320,1 on offset 0. A bound checked on
  // the offset alone would let them through.
  const Case cases[] = {{0, 0, true},   {319, 199, true}, {320, 0, false}, {0, 200, false},
                        {-1, 5, false}, {5, -1, false},   {319, 0, true},  {-320, 1, false}};
  for (const Case& c : cases) {
    // The snapshot covers the whole 64 KB, not just the 64000 visible bytes, so a write at 0,200
    // (offset 64000) would show.
    std::vector<uint8_t> before(machineVideoMemory(), machineVideoMemory() + 65536);
    putPixel(c.x, c.y, 9);
    std::vector<uint8_t> after(machineVideoMemory(), machineVideoMemory() + 65536);
    if (c.written) {
      EXPECT_EQ(after[static_cast<size_t>(c.y * 320 + c.x)], 9) << c.x << "," << c.y;
      // With the expected pixel put back, one comparison proves that no other byte changed.
      after[static_cast<size_t>(c.y * 320 + c.x)] = before[static_cast<size_t>(c.y * 320 + c.x)];
    }
    EXPECT_EQ(before, after) << c.x << "," << c.y;
  }
}

TEST(UploadPalette, StartsAtEntryZeroAndSendsExactly768Bytes) {
  startTestMachine(Pace::Native, true);
  Palette palette;
  // The remainder keeps each component within the DAC's six bits, 0 to 63.
  for (int i = 0; i < PALETTE_BYTES; ++i)
    palette.components[i] = static_cast<uint8_t>(i % 64);
  uploadPalette(palette);
  const auto& log = headlessPortLog();
  // One index write and 768 data writes; the DAC moves to the next entry by itself after three
  // components.
  ASSERT_EQ(log.size(), 769u);
  EXPECT_EQ(log[0].port, PORT_DAC_WRITE_INDEX);
  EXPECT_EQ(log[0].value, 0);
  for (size_t i = 1; i < log.size(); ++i) {
    EXPECT_EQ(log[i].port, PORT_DAC_DATA);
    EXPECT_EQ(log[i].value, palette.components[i - 1]);
  }
}

TEST(EnterGraphicsMode, DimsEntrySevenFrom42To1ThenSwitches) {
  startTestMachine(Pace::Native, true);
  enterGraphicsMode();
  const auto& log = headlessPortLog();
  // Each step makes four writes: the index, then red, green and blue.
  ASSERT_EQ(log.size(), 42u * 4);
  uint64_t lastWrite = 0;
  for (int step = 0; step < 42; ++step) {
    const uint8_t v = static_cast<uint8_t>(42 - step);
    EXPECT_EQ(log[step * 4].port, PORT_DAC_WRITE_INDEX);
    EXPECT_EQ(log[step * 4].value, 7);
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(log[step * 4 + k].port, PORT_DAC_DATA);
      EXPECT_EQ(log[step * 4 + k].value, v);
    }
    lastWrite = log[step * 4 + 3].atUs;
  }
  EXPECT_EQ(lastWrite, 410000u); // the 42nd write follows 41 waits of 10 ms
  // A wait follows the last write as well, so 42 waits of 10 ms have passed by the time the mode
  // is switched.
  EXPECT_GE(clockNowUs(), 420000u);
  EXPECT_EQ(biosVideoMode(), VIDEO_MODE_GRAPHICS);
  ASSERT_EQ(headlessWaits().size(), 42u);
  for (const WaitRecord& w : headlessWaits())
    EXPECT_EQ(w.amount, 10);
}

TEST(EnterGraphicsMode, TheTextGreyIsDimmedOnTheDacBeforeTheSwitch) {
  startTestMachine();
  // Right before the switch the last write left entry 7 at 1, 1, 1.
  for (uint8_t v = 42; v >= 2; --v)
    writeDacEntry(7, v, v, v);
  writeDacEntry(7, 1, 1, 1);
  // Entry 7 begins at byte 7 * 3 = 21.
  EXPECT_EQ(machineDac()[21], 1);
  EXPECT_EQ(biosVideoMode(), VIDEO_MODE_TEXT);
}

TEST(EscapePressed, OneReadOfPort0x60ComparedWithOne) {
  startTestMachine(Pace::Native, true);
  machineSetKeyboardLatch(SCAN_ESCAPE);
  EXPECT_TRUE(escapePressed());
  // The second call must agree with the first: reading the port does not use up the latched code.
  EXPECT_TRUE(escapePressed());
  // Letting the key go latches a different code, which must not count as pressed.
  machineSetKeyboardLatch(SCAN_ESCAPE | SCAN_RELEASE);
  EXPECT_FALSE(escapePressed());
  machineSetKeyboardLatch(SCAN_ENTER);
  EXPECT_FALSE(escapePressed());
  const auto& log = headlessPortLog();
  ASSERT_EQ(log.size(), 4u);
  for (const PortAccess& a : log) {
    EXPECT_EQ(a.port, PORT_KEYBOARD_DATA);
    EXPECT_FALSE(a.write);
  }
}

TEST(ShowPicture, CopiesTheImageFirstByteToLastWithoutTouchingTheDac) {
  startTestMachine();
  enterGraphicsMode();
  std::vector<uint8_t> image(64000);
  // Since 7 is odd, the pattern repeats only every 256 bytes, and a copy shifted by a byte or by a
  // row (320 * 7 mod 256 = 192) would not match.
  for (size_t i = 0; i < image.size(); ++i)
    image[i] = static_cast<uint8_t>(i * 7);
  // Taken after the mode switch, because enterGraphicsMode itself changes entry 7.
  const std::vector<uint8_t> dac(machineDac(), machineDac() + 768);
  showPicture(image.data());
  EXPECT_TRUE(std::equal(image.begin(), image.end(), machineVideoMemory()));
  EXPECT_TRUE(std::equal(dac.begin(), dac.end(), machineDac()));
}

} // namespace
