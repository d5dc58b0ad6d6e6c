// SPDX-License-Identifier: GPL-2.0-or-later
// Picture 6: the sprite sheet. Three penguins drawn pixel by pixel in the
// sprite colours of palette 5; everything else is colour 0, the see-through
// background. The palette is palette 5 after the green tint, so the scene's
// closing fade starts from what the screen already shows.
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/assetgen/pictures.h"
#include "tools/assetgen/sprite_colours.h"
#include "tools/common/tinted_palette.h"

namespace {

uint8_t colourOf(char c) {
  switch (c) {
  case '.':
    return 0;
  case 'K':
    return SPRITE_BLACK;
  case 'D':
    return SPRITE_DARK;
  case 'M':
    return SPRITE_MID;
  case 'W':
    return SPRITE_WHITE;
  case 'L':
    return SPRITE_LIGHT;
  case 'O':
    return SPRITE_ORANGE;
  case 'o':
    return SPRITE_DEEP_ORANGE;
  case 'Y':
    return SPRITE_YELLOW;
  case 'R':
    return SPRITE_RED;
  case 'P':
    return SPRITE_PINK;
  case 'B':
    return SPRITE_BLUE;
  case 'b':
    return SPRITE_SKY;
  case 'S':
    return SPRITE_SHINE;
  default:
    throw std::invalid_argument(std::string("unknown sprite colour ") + c);
  }
}

void stamp(IndexedImage& img, const SpriteCell& cell, const std::vector<std::string>& rows) {
  if (rows.size() != static_cast<size_t>(cell.size))
    throw std::logic_error("sprite drawing has the wrong height");
  for (int y = 0; y < cell.size; ++y) {
    const std::string& row = rows[static_cast<size_t>(y)];
    if (row.size() != static_cast<size_t>(cell.size))
      throw std::logic_error("sprite drawing has the wrong width");
    for (int x = 0; x < cell.size; ++x)
      img.set(cell.column + x, y, colourOf(row[static_cast<size_t>(x)]));
  }
}

// The farewell penguin, head and shoulders, shown nine times enlarged.
const std::vector<std::string> BIG = {
    "......KKKKKKKK......", "....KKDDDDDDDDKK....", "...KDDDMDDDDDDDDK...", "..KDDDMDDDDDDDDDDK..",
    "..KDDWWWWDDWWWWDDK..", ".KDDWWWWWWWWWWWWDDK.", ".KDWWWKKWWWWKKWWWDK.", ".KDWWKKSKWWKKSKWWDK.",
    ".KDWWKKKKWWKKKKWWDK.", ".KDWWWKKWOOWKKWWWDK.", ".KDWPWWWOOOOWWWPWDK.", ".KDDWWWWWooWWWWWDDK.",
    "..KDDWWWWWWWWWWDDK..", "..KDDDWWWWWWWWDDDK..", ".KDDDDLWWWWWWLDDDDK.", "KDDDDLWWWWWWWWLDDDDK",
    "KDDDLWWWWWWWWWWLDDDK", "KDDDWWWWWWWWWWWWDDDK", "KDDMWWWWWWWWWWWWMDDK", "KKKKKKKKKKKKKKKKKKKK",
};

// The walker that crosses the mosaic, facing its way (right).
const std::vector<std::string> WALKER = {
    "........KKKKK.........", ".......KDDDDDK........", "......KDDDDWWDK.......",
    "......KDDDWWKWK.......", "......KDDDDWWWKOO.....", "......KDDDDDWWOOOO....",
    ".....KDDDDDDWWKoo.....", ".....KDDDDDWWWWK......", "....KDDDDDWWWWWWK.....",
    "....KDDDDDWWWWWWK.....", "...KDDDDDDWWWWWWLK....", "...KDDMDDDWWWWWWLK....",
    "...KDDMMDDWWWWWWLK....", "...KDDDMMDWWWWWWLK....", "...KDDDDMDWWWWWWLK....",
    "....KDDDDDWWWWWLK.....", "....KDDDDDWWWWWLK.....", ".....KDDDDWWWWLK......",
    "......KKDDDLLKK.......", ".......OOK..OOK.......", "......OOOO.OOOOo......",
    "......................",
};

// The one stamped over the fly-through: shades on, very cool.
const std::vector<std::string> STAMP = {
    ".......KKKKKKKK.......", ".....KKDDDDDDDDKK.....", "....KDDDMDDDDDDDDK....",
    "...KDDDMDDDDDDDDDDK...", "...KDDWWWWDDWWWWDDK...", "..KDDWWWWWWWWWWWWDDK..",
    "..KDKKKKKKKKKKKKKKDK..", "..KDKBBBSKKKKBBBSKDK..", "..KDKBBBBKWWKBBBBKDK..",
    "..KDWKKKKWWWWKKKKWDK..", "..KDWWWWWOOOOWWWWWDK..", "..KDDWWWWOOOOWWWWDDK..",
    "...KDWWWWWooWWWWWDK...", "...KDDWWWWWWWWWWDDK...", "..KDDDDWWWWWWWWDDDDK..",
    ".KDDDDLWWWWWWWWLDDDDK.", "KDDDDLWWWWWWWWWWLDDDDK", "KDDDLWWWWWWWWWWWWLDDDK",
    "KDDDWWWWWWWWWWWWWWDDDK", "KDDMWWWWWWWWWWWWWWMDDK", ".KKKKOOOKKKKKKOOOKKKK.",
    "....OOOOO....OOOOO....",
};

} // namespace

IndexedImage paintSpriteSheet(const IndexedImage& backdrop) {
  IndexedImage img;
  img.palette = tintedPalette(backdrop.palette);
  stamp(img, BIG_SPRITE, BIG);
  stamp(img, SCROLL_SPRITE, WALKER);
  stamp(img, STAMP_SPRITE, STAMP);
  return img;
}
