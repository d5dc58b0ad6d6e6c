// SPDX-License-Identifier: GPL-2.0-or-later
// The seven title pictures, painted by code.
#pragma once

#include <array>

#include "display/title_pictures.h"
#include "intro/palette_tint.h"
#include "tools/common/indexed_image.h"

constexpr int FACE_SHADE_FIRST = 2;          // palette 5 entries 2..7 shade the scene's faces
constexpr int TINT_FIRST = TINT_FIRST_ENTRY; // stage 2 tints palette 5 from this entry on

// Pictures 1 to 7 at positions 0 to 6.
std::array<IndexedImage, TITLE_PICTURE_COUNT> paintTitlePictures();

// Where the three sprite drawings sit on picture 6 (row 0).
struct SpriteCell {
  int column;
  int size;
};
constexpr SpriteCell BIG_SPRITE{0, 20};
constexpr SpriteCell SCROLL_SPRITE{43, 22};
constexpr SpriteCell STAMP_SPRITE{105, 22};

IndexedImage paintOpeningLogo();
IndexedImage paintTitle();
IndexedImage paintLandscape();
IndexedImage paintSpheres();
IndexedImage paintRippleBackdrop();
IndexedImage paintSpriteSheet(const IndexedImage& backdrop);
IndexedImage paintFarewell();
