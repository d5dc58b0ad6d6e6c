// SPDX-License-Identifier: GPL-2.0-or-later
// Where the show cuts its three sprites from title picture 6, all from row 0,
// and how many times each is enlarged. Picture 6 is never shown whole: only
// these squares of it reach the screen.
#pragma once

#include <cstdint>

struct SpriteCut {
  int32_t column; // of row 0
  int32_t side;   // a square of side x side pixels
  int32_t scale;  // each pixel becomes a scale x scale block
};

// Stage 2's last picture, at (30, 10).
constexpr SpriteCut BIG_SPRITE_CUT{0, 20, 9};
// Stage 2's scroll across picture 5.
constexpr SpriteCut SCROLL_SPRITE_CUT{43, 22, 5};
// The scene's stamp at its first two marks.
constexpr SpriteCut SCENE_SPRITE_CUT{105, 22, 5};
