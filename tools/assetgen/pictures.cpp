// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/assetgen/pictures.h"

// Paints the ripple backdrop first, because the sprite sheet takes its palette from it, then
// gathers the pictures.
std::array<IndexedImage, TITLE_PICTURE_COUNT> paintTitlePictures() {
  const IndexedImage backdrop = paintRippleBackdrop();
  return {paintOpeningLogo(),         paintTitle(),   paintLandscape(), paintSpheres(), backdrop,
          paintSpriteSheet(backdrop), paintFarewell()};
}
