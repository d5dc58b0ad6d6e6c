// SPDX-License-Identifier: GPL-2.0-or-later
// Stage 1: title pictures 1 to 5, each faded in from black, the first four
// faded out again and released.
#include "display/screen.h"
#include "display/title_pictures.h"
#include "intro/fades.h"
#include "intro/intro_stages.h"

namespace {

constexpr int LAST_FADED_OUT = 4;
constexpr int LAST_TITLE = 5;

} // namespace

uint8_t runTitlePictures() {
  for (int n = 1; n <= LAST_FADED_OUT; ++n) {
    showPicture(titlePictures[n]->pixels);
    if (fadeIn(*titlePalettes[n]) != 0)
      return 1;
    if (fadeOut(*titlePalettes[n]) != 0)
      return 1;
    releaseTitlePicture(n);
  }
  // Picture 5 stays up in full colour for the sprite sequence.
  showPicture(titlePictures[LAST_TITLE]->pixels);
  return fadeIn(*titlePalettes[LAST_TITLE]);
}
