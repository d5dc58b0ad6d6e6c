// SPDX-License-Identifier: GPL-2.0-or-later
// What the VGA BIOS loads when it sets a mode.
#pragma once

#include <cstdint>

// The DAC as the BIOS loads it for the mode (768 components, 0..63).
void loadDefaultDac(uint8_t mode, uint8_t* dac);

// The attribute controller's palette in the text mode: text colour c shows
// DAC entry textPaletteEntry(c).
uint8_t textPaletteEntry(uint8_t colour);
