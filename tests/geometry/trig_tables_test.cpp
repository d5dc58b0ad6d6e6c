// SPDX-License-Identifier: GPL-2.0-or-later
#include <cmath>

#include <gtest/gtest.h>

#include "geometry/trig_tables.h"

namespace {

// Checks the global cosine table and the sine and cosine lookups that share its entries. The sine
// of an angle is read backwards from entry 320, which is a full turn of 256 steps plus a quarter
// of 64. The table is rebuilt with amplitude 1 before each test, because one test leaves it scaled
// by -3.
class TrigTablesTest : public ::testing::Test {
protected:
  void SetUp() override { buildTrigTables(1); }
};

TEST_F(TrigTablesTest, EveryEntryIsTheCosineOfItsStep) {
  for (int i = 0; i < TRIG_ENTRIES; ++i) {
    EXPECT_NEAR(trigTables.entries[i], std::cos(i * TRIG_STEP), 1e-13) << "entry " << i;
  }
  EXPECT_EQ(trigTables.cosTable, &trigTables.entries[0]);
  EXPECT_EQ(trigTables.sinBase, &trigTables.entries[320]);
}

TEST_F(TrigTablesTest, QuarterTurnsAndTheShortFullTurn) {
  EXPECT_EQ(trigCos(0), 1.0);
  EXPECT_NEAR(trigCos(128), -1.0, 1e-15);
  EXPECT_NEAR(trigSin(64), 1.0, 1e-15);
  EXPECT_NEAR(trigSin(192), -1.0, 1e-15);
  // 256 steps fall short of a turn, so the sine of 0 is entry 320, not 0.
  EXPECT_NEAR(trigSin(0), 1.97e-9, 0.01e-9);
  EXPECT_GT(trigSin(0), 0.0);
  // Entry 64 is this far short of a quarter turn; entry 320, five times as many steps, is short by
  // five times as much, 1.97e-9.
  EXPECT_NEAR(trigCos(64), 3.95e-10, 0.01e-10);
}

TEST_F(TrigTablesTest, OneStepEitherWayIsNotQuiteSymmetric) {
  EXPECT_NEAR(trigSin(1), 0.02454123, 1e-8);
  EXPECT_NEAR(trigSin(255), -0.02454123, 1e-8);
  // Entry 319 comes out about 1.97e-9 too large and the size of entry 65 about 0.4e-9 too small,
  // which adds up to 2.4e-9.
  EXPECT_NEAR(std::fabs(trigSin(1)) - std::fabs(trigSin(255)), 2.4e-9, 0.1e-9);
  EXPECT_NEAR(trigCos(1), 0.99969882, 1e-8);
  EXPECT_NEAR(trigCos(255), 0.99969882, 1e-8);
  EXPECT_NEAR(std::fabs(trigCos(1) - trigCos(255)), 3.9e-11, 0.2e-11);
  EXPECT_EQ(trigSin(1), trigTables.entries[319]);
  EXPECT_EQ(trigSin(255), trigTables.entries[65]);
}

TEST_F(TrigTablesTest, AnglesAreReducedToTheirLowByte) {
  for (int angle : {0, 1, 63, 200, 255}) {
    EXPECT_EQ(trigCos(angle + 256), trigCos(angle)) << angle;
    EXPECT_EQ(trigSin(angle - 512), trigSin(angle)) << angle;
    EXPECT_EQ(trigCos(angle), trigTables.entries[angle]) << angle;
    EXPECT_EQ(trigSin(angle), trigTables.entries[320 - angle]) << angle;
  }
  EXPECT_EQ(trigCos(-1), trigCos(255));
  EXPECT_EQ(trigSin(256), trigSin(0));
}

TEST_F(TrigTablesTest, AmplitudeScalesEveryEntry) {
  buildTrigTables(-3);
  EXPECT_EQ(trigCos(0), -3.0);
  EXPECT_NEAR(trigSin(64), -3.0, 1e-14);
  EXPECT_NEAR(trigTables.entries[321], -3.0 * std::cos(321 * TRIG_STEP), 1e-13);
}

} // namespace
