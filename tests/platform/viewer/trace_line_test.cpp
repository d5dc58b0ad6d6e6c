// SPDX-License-Identifier: GPL-2.0-or-later
// The wait trace's line: its fields in order, and hashes that follow the
// screen memory in use and the DAC and nothing else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc/fnv1a.h"
#include "platform/pc/machine.h"
#include "platform/pc/pc.h"
#include "platform/viewer/trace_line.h"
#include "support/test_machine.h"

namespace {

TEST(TraceLine, NamesTheTimeTheWaitTheModeAndTheHashesOfWhatIsShown) {
  startTestMachine();
  biosSetVideoMode(VIDEO_MODE_GRAPHICS);
  vgaWriteByte(5, 3);
  const std::string line = traceLine(12345, false, 40);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  const std::vector<std::string> f = wordsOf(line);
  ASSERT_EQ(f.size(), 6u) << line;
  EXPECT_EQ(f[0], "12345");
  EXPECT_EQ(f[1], "delay");
  EXPECT_EQ(f[2], "40");
  EXPECT_EQ(f[3], "13");
  EXPECT_EQ(f[4], hex16(fnv1a64(machineVideoMemory(), VGA_BYTES)));
  EXPECT_EQ(f[5], hex16(fnv1a64(machineDac(), MACHINE_DAC_BYTES)));
  EXPECT_EQ(line, "12345 " + traceFields(false, 40));

  biosSetVideoMode(VIDEO_MODE_TEXT);
  const std::vector<std::string> t = wordsOf(traceLine(0, true, -2));
  ASSERT_EQ(t.size(), 6u);
  EXPECT_EQ(t[1], "sleep");
  EXPECT_EQ(t[2], "-2");
  EXPECT_EQ(t[3], "03");
  EXPECT_EQ(t[4], hex16(fnv1a64(machineTextMemory(), MACHINE_TEXT_BYTES)));
}

TEST(TraceLine, TheScreenHashFollowsOnlyTheMemoryInUse) {
  startTestMachine();
  biosSetVideoMode(VIDEO_MODE_TEXT);
  const std::string before = wordsOf(traceFields(false, 1))[3];
  // Graphics memory while text shows: the picture is the same.
  vgaWriteByte(0, 0x55);
  EXPECT_EQ(wordsOf(traceFields(false, 1))[3], before);
  textPutCell(0, 0, 'Q', 0x07);
  EXPECT_NE(wordsOf(traceFields(false, 1))[3], before);
  const std::string dac = wordsOf(traceFields(false, 1))[4];
  portOut(PORT_DAC_WRITE_INDEX, 3);
  portOut(PORT_DAC_DATA, 1);
  portOut(PORT_DAC_DATA, 2);
  portOut(PORT_DAC_DATA, 3);
  EXPECT_NE(wordsOf(traceFields(false, 1))[4], dac);
}

} // namespace
