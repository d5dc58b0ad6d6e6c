// SPDX-License-Identifier: GPL-2.0-or-later
// The green tint: three rules on entries 100 to 255, nothing below.
#include <gtest/gtest.h>

#include "intro/palette_tint.h"

namespace {

// One palette entry with its three components before and after the tint. The row for entry 100
// covers both limits at once: 11 drops to 0, 53 rises to 63, and 12 drops to 2.
struct TintCase {
  int entry;
  uint8_t before[3];
  uint8_t after[3];
};

TEST(TintPalette, AppliesTheThreeRulesFromEntry100On) {
  const TintCase cases[] = {
      {120, {50, 50, 50}, {40, 60, 40}}, {100, {11, 53, 12}, {0, 63, 2}},
      {99, {5, 60, 11}, {5, 60, 11}},    {0, {63, 0, 63}, {63, 0, 63}},
      {255, {12, 52, 10}, {2, 62, 0}},   {200, {0, 0, 0}, {0, 10, 0}},
      {101, {63, 63, 63}, {53, 63, 53}}, {150, {10, 54, 11}, {0, 63, 0}},
  };
  // All cases share this palette and a single tint call, so each must name a different entry.
  // Zeroing it defines the entries no case sets.
  Palette palette = {};
  for (const TintCase& c : cases)
    for (int k = 0; k < 3; ++k)
      palette.components[c.entry * 3 + k] = c.before[k];
  tintPalette(palette);
  for (const TintCase& c : cases) {
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(palette.components[c.entry * 3 + k], c.after[k]) << c.entry << "/" << k;
  }
}

TEST(TintPalette, EveryComponentValueAboveEntry99) {
  for (int v = 0; v < 64; ++v) {
    Palette palette;
    for (uint8_t& c : palette.components)
      c = static_cast<uint8_t>(v);
    tintPalette(palette);
    // At the lower limit 11 gives 0 and 12 gives 2, so 1 never comes out; at the upper one 52
    // gives 62 and 53 gives 63.
    const int down = v <= 11 ? 0 : v - 10;
    const int up = v >= 53 ? 63 : v + 10;
    for (int e = 0; e < 256; ++e) {
      ASSERT_EQ(palette.components[e * 3], e < 100 ? v : down) << v << " entry " << e;
      ASSERT_EQ(palette.components[e * 3 + 1], e < 100 ? v : up) << v << " entry " << e;
      ASSERT_EQ(palette.components[e * 3 + 2], e < 100 ? v : down) << v << " entry " << e;
    }
  }
}

} // namespace
