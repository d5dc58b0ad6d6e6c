// SPDX-License-Identifier: GPL-2.0-or-later
// Palette entries 8..20 of picture 5: the sprites' own colours, below the
// tinted range so the penguins keep their colours all through the show.
#pragma once

#include <cstdint>

#include "tools/common/indexed_image.h"

enum SpriteColour : uint8_t {
  SPRITE_BLACK = 8,
  SPRITE_DARK,
  SPRITE_MID,
  SPRITE_WHITE,
  SPRITE_LIGHT,
  SPRITE_ORANGE,
  SPRITE_DEEP_ORANGE,
  SPRITE_YELLOW,
  SPRITE_RED,
  SPRITE_PINK,
  SPRITE_BLUE,
  SPRITE_SKY,
  SPRITE_SHINE,
};

void paintSpriteColours(IndexedImage& image);
