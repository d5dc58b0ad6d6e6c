// SPDX-License-Identifier: GPL-2.0-or-later
// Stage 4: title picture 7 faded in and held.
#include "display/screen.h"
#include "display/title_pictures.h"
#include "intro/closing_stages.h"
#include "intro/fades.h"

namespace {

constexpr int CLOSING = 7;
constexpr int32_t HOLD_SECONDS = 2;

} // namespace

uint8_t runClosingPicture() {
  showPicture(titlePictures[CLOSING]->pixels);
  if (fadeIn(*titlePalettes[CLOSING]) != 0)
    return 1;
  sleepSeconds(HOLD_SECONDS);
  return 0;
}
