// SPDX-License-Identifier: GPL-2.0-or-later
// Fades between black and a palette. Both work on a private copy, so the
// caller's palette is never changed, and both stop at once on Escape, leaving
// the DAC as far as it got.
#include "intro/fades.h"

#include "display/screen.h"
#include "platform/pc/pc.h"

const Palette blackPalette = {};

namespace {

constexpr int32_t FADE_IN_STEP_MS = 40;
constexpr int32_t FADE_OUT_STEP_MS = 20;
constexpr int DAC_ENTRIES = PALETTE_BYTES / 3;

} // namespace

uint8_t fadeIn(const Palette& target) {
  Palette working = blackPalette;
  bool done = false;
  while (!done) {
    done = true;
    for (int e = 0; e < DAC_ENTRIES; ++e) {
      if (escapePressed())
        return 1;
      uint8_t* rgb = &working.components[e * 3];
      const uint8_t* goal = &target.components[e * 3];
      for (int c = 0; c < 3; ++c) {
        rgb[c] = static_cast<uint8_t>(rgb[c] + 1);
        if (rgb[c] > goal[c])
          rgb[c] = goal[c];
        else
          done = false;
      }
      writeDacEntry(static_cast<uint8_t>(e), rgb[0], rgb[1], rgb[2]);
    }
    delayMs(FADE_IN_STEP_MS);
  }
  return 0;
}

// One index write per step, then all 768 components streamed through the
// data port; each component is shown before it is lowered. A component never
// drops below 1, and one that started at 0 is shown as 0 once and then joins
// the floor, so the fade cannot wrap round to bright colours.
uint8_t fadeOut(const Palette& from) {
  Palette working = from;
  bool done = false;
  while (!done) {
    portOut(PORT_DAC_WRITE_INDEX, 0);
    done = true;
    for (int i = 0; i < PALETTE_BYTES; ++i) {
      portOut(PORT_DAC_DATA, working.components[i]);
      if (escapePressed())
        return 1;
      // As shown: fade-floor-one (a fade ends at 1, a very dark grey)
      if (working.components[i] <= 1) {
        working.components[i] = 1;
      } else {
        --working.components[i];
        done = false;
      }
    }
    delayMs(FADE_OUT_STEP_MS);
  }
  return 0;
}
