// SPDX-License-Identifier: GPL-2.0-or-later
// Stages 1 and 2: the title pictures and the sprite sequence.
#pragma once

#include <cstdint>

uint8_t runTitlePictures();
uint8_t runSpriteSequence();
