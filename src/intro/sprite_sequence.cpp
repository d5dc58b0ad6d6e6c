// SPDX-License-Identifier: GPL-2.0-or-later
// Stage 2 over title picture 5: the scrolling sprite, the green tint, the
// ripple with the music, the explosion and the big sprite.
#include <cstdlib>

#include "display/screen.h"
#include "display/title_pictures.h"
#include "intro/effects.h"
#include "intro/intro_stages.h"
#include "intro/palette_tint.h"
#include "intro/sprite_cells.h"
#include "intro/sprites.h"
#include "music/loaded_music.h"
#include "music/music.h"

namespace {

constexpr int BACKGROUND = 5;
constexpr int SPRITE_SHEET = 6;

constexpr int32_t BIG_SPRITE_SIZE = BIG_SPRITE_CUT.side * BIG_SPRITE_CUT.scale;
constexpr int32_t BIG_SPRITE_X = 30;
constexpr int32_t BIG_SPRITE_Y = 10;

constexpr int32_t SCROLL_SPRITE_SIZE = SCROLL_SPRITE_CUT.side * SCROLL_SPRITE_CUT.scale;
constexpr int32_t SCROLL_Y = 50;
constexpr int32_t SCROLL_STEP = 4;
constexpr int32_t SCROLL_LAST_X = 296;
constexpr int32_t SCROLL_FRAME_MS = 5;

constexpr int32_t SETTLE_MS = 500;
constexpr int32_t TINT_HOLD_MS = 1000;
constexpr int32_t FINAL_HOLD_SECONDS = 1;

constexpr uint8_t OPAQUE = 0;
constexpr uint8_t TRANSPARENT_ZERO = 1;

// Kept to the end of the program. A stage that runs again (tests, and a
// fresh program after a jump back) lets go of the pair it made before.
uint8_t* bigSprite = nullptr;
uint8_t* scrollSprite = nullptr;

} // namespace

uint8_t runSpriteSequence() {
  delayMs(SETTLE_MS);
  const uint8_t* sheet = titlePictures[SPRITE_SHEET]->pixels;
  std::free(bigSprite);
  std::free(scrollSprite);
  bigSprite = makeScaledSprite(BIG_SPRITE_CUT.side, BIG_SPRITE_CUT.side, SCREEN_WIDTH,
                               BIG_SPRITE_CUT.scale, sheet + BIG_SPRITE_CUT.column);
  scrollSprite = makeScaledSprite(SCROLL_SPRITE_CUT.side, SCROLL_SPRITE_CUT.side, SCREEN_WIDTH,
                                  SCROLL_SPRITE_CUT.scale, sheet + SCROLL_SPRITE_CUT.column);

  const uint8_t* background = titlePictures[BACKGROUND]->pixels;
  for (int32_t x = 0; x <= SCROLL_LAST_X; x += SCROLL_STEP) {
    // As shown: scroll-trail (row 159 keeps a trail of the sprite's bottom row)
    // Where the sprite stood a frame ago, less its bottom row. At x = 0 the
    // window starts four bytes before row 49; those columns fall off the left.
    const int32_t left = x - SCROLL_STEP;
    blitSquare(left, SCROLL_Y - 1, SCROLL_SPRITE_SIZE, SCREEN_WIDTH,
               background + (SCROLL_Y - 1) * SCREEN_WIDTH + left, OPAQUE);
    blitSquare(x, SCROLL_Y, SCROLL_SPRITE_SIZE, 0, scrollSprite, TRANSPARENT_ZERO);
    if (escapePressed())
      return 1;
    delayMs(SCROLL_FRAME_MS);
  }

  tintPalette(*titlePalettes[BACKGROUND]);
  uploadPalette(*titlePalettes[BACKGROUND]);
  delayMs(TINT_HOLD_MS);

  musicPlay(loadedMusic);
  // Escape only cuts the ripple short; the stage goes on.
  rippleEffect();
  musicStop();
  explodeEffect();

  blitSquare(BIG_SPRITE_X, BIG_SPRITE_Y, BIG_SPRITE_SIZE, 0, bigSprite, TRANSPARENT_ZERO);
  sleepSeconds(FINAL_HOLD_SECONDS);
  return 0;
}
