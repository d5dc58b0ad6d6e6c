// SPDX-License-Identifier: GPL-2.0-or-later
// "Did the picture change", as the window and the page ask it: a change of
// the machine that leaves the picture as it was is none.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/pc/machine.h"
#include "platform/pc/pc.h"
#include "platform/viewer/screen_change.h"
#include "support/test_machine.h"

namespace {

TEST(ScreenChange, DiffersOnlyWhenThePictureDoes) {
  startTestMachine();
  biosSetVideoMode(VIDEO_MODE_GRAPHICS);
  ScreenChange change;
  EXPECT_TRUE(change.differs()) << "nothing shown yet";
  change.shown();
  EXPECT_FALSE(change.mayDiffer());
  EXPECT_FALSE(change.differs());

  vgaWriteByte(100, 7);
  EXPECT_TRUE(change.mayDiffer());
  EXPECT_TRUE(change.differs());
  EXPECT_TRUE(change.differs()) << "until it is shown";
  vgaWriteByte(100, 0); // drawn back before it was shown
  EXPECT_FALSE(change.differs());
  EXPECT_FALSE(change.mayDiffer());

  const uint8_t* colour = machineDac() + 5 * 3;
  const uint8_t had[3] = {colour[0], colour[1], colour[2]};
  portOut(PORT_DAC_WRITE_INDEX, 5);
  for (const uint8_t c : had)
    portOut(PORT_DAC_DATA, c); // the colour it had
  EXPECT_TRUE(change.mayDiffer()) << "the machine changed";
  EXPECT_FALSE(change.differs()) << "the picture did not";

  biosSetVideoMode(VIDEO_MODE_TEXT);
  EXPECT_TRUE(change.differs()) << "another mode";
  change.shown();
  textPutCell(0, 0, 'x', 0x07);
  EXPECT_TRUE(change.differs());
  change.shown();
  EXPECT_FALSE(change.differs());
}

TEST(ScreenChange, APictureLostDiffersFromWhateverStands) {
  startTestMachine();
  ScreenChange change;
  change.shown();
  change.forget();
  EXPECT_TRUE(change.mayDiffer());
  EXPECT_TRUE(change.differs());
  change.shown();
  EXPECT_FALSE(change.differs());
}

} // namespace
