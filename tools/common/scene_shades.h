// SPDX-License-Identifier: GPL-2.0-or-later
// The scene's six face shades: the scene draws face n in colour n mod 6 + 2
// with the DAC as stage 2 leaves it, palette 5 tinted, whose entries 2 to 7
// the tint leaves alone.
#pragma once

#include <array>

#include "tools/common/indexed_image.h"

constexpr int SCENE_SHADE_FIRST = 2;
constexpr int SCENE_SHADE_COUNT = 6;

// The show's own, in the order of the scene's facings: +x, -x, +y (ceilings),
// -y (floors), +z, -z. Sandstone floors in the light from above, a night-
// blue vault, verdigris walls across x and brick walls across z, each pair
// with a lit and a shaded side, so a turn shows which way the viewer faces.
constexpr std::array<Rgb, SCENE_SHADE_COUNT> SHOW_SCENE_SHADES = {Rgb{20, 34, 32}, Rgb{12, 23, 24},
                                                                  Rgb{9, 11, 22},  Rgb{48, 38, 24},
                                                                  Rgb{28, 15, 15}, Rgb{42, 25, 21}};
