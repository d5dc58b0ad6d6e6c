// SPDX-License-Identifier: GPL-2.0-or-later
// The green tint of the sprite sequence, applied to a palette in place.
#pragma once

#include "display/types.h"

constexpr int TINT_FIRST_ENTRY = 100;

// Entries 100 to 255: red and blue drop by 10 (to 0 from 11 or less), green
// rises by 10 (to 63 from 53 or more); entries 0 to 99 are left alone.
void tintPalette(Palette& palette);
