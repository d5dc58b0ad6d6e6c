// SPDX-License-Identifier: GPL-2.0-or-later
// Palette fades between black and a palette, with the Escape poll inside.
#pragma once

#include <cstdint>

#include "display/types.h"

extern const Palette blackPalette;

uint8_t fadeIn(const Palette& target);
uint8_t fadeOut(const Palette& from);
