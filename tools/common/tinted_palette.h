// SPDX-License-Identifier: GPL-2.0-or-later
// A title palette as stage 2 leaves it, through the show's own tint rule.
#pragma once

#include <array>

#include "tools/common/indexed_image.h"

std::array<Rgb, 256> tintedPalette(const std::array<Rgb, 256>& palette);
