// SPDX-License-Identifier: GPL-2.0-or-later
// Pictures 5 and 6 as stage 2 and the scene use them: picture 5's palette
// carries the scene's six face shades in entries 2-7 and, in 8-99, the
// sprites' colours, which the green tint (from entry 100 on) leaves alone;
// picture 6 is the sheet the three sprites are cut from, shown in picture 5's
// palette (the scrolling sprite before the tint, the big sprite and the
// scene's stamp after it), never in its own.
#pragma once

#include "display/types.h"
#include "tools/check/findings.h"

// Thresholds (README, "Checking a version").
constexpr int DARK_SHADE = 10;             // a shade's brightest component, of 63, below this
constexpr int DARK_SHADES_BROKEN = 3;      // this many dark shades make the fly-through dark
constexpr double BACKDROP_IN_KEPT = 0.01;  // share of picture 5 in entries 1-99
constexpr int COLOUR_SLACK = 2;            // of 63, per component, between two palettes
constexpr double SPRITE_OFF_COLOUR = 0.05; // share of a sprite's pixels in other colours

// The findings about the pair, title5.dat and title6.dat as the show decodes
// them.
Findings checkStagePictures(const Picture& five, const Palette& fivePalette, const Picture& six,
                            const Palette& sixPalette);
