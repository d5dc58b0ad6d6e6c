// SPDX-License-Identifier: GPL-2.0-or-later
// The seven title pictures and their palettes, read at start-up.
#pragma once

#include <cstdint>

#include "display/types.h"

constexpr int TITLE_PICTURE_COUNT = 7;

// Slots 1 to 7 (slot 0 unused); null once released or never allocated.
extern Picture* titlePictures[TITLE_PICTURE_COUNT + 1];
extern Palette* titlePalettes[TITLE_PICTURE_COUNT + 1];

// Why the last preload failed, for standard error ("title3.dat: No such file or
// directory"); empty when an allocation failed without a file to name.
extern char titlePictureError[160];

int decodeTitlePicture(Picture& picture, Palette& palette, const char* fileName);
uint8_t preloadTitlePictures();
void releaseTitlePicture(int slot);
