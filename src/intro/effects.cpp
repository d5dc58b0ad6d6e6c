// SPDX-License-Identifier: GPL-2.0-or-later
// The ripple and the explosion. Both draw over what the screen already shows
// without clearing it, pixel by pixel through the display services.
#include "intro/effects.h"

#include <cmath>

#include "display/screen.h"
#include "display/title_pictures.h"
#include "geometry/trig_tables.h"

namespace {

constexpr int32_t RIPPLE_FIRST_FRAME = 20;
constexpr int32_t RIPPLE_LAST_FRAME = 149;
constexpr int32_t RIPPLE_FIRST_PHASE = 180;
constexpr int32_t RIPPLE_PHASE_STEP = 9;
constexpr int32_t RIPPLE_WAVE_NUMBER = 14;
constexpr int32_t RIPPLE_FULL_FRAME = 80;
constexpr double RIPPLE_RAMP = 0.1;
constexpr double RIPPLE_FULL_STRENGTH = 8.0;
constexpr int32_t RIPPLE_BLOCK = 4;
constexpr int32_t CENTRE_X = 160;
constexpr int32_t CENTRE_Y = 100;
constexpr int32_t RIPPLE_FRAME_MS = 1;

constexpr int EXPLODE_PASSES = 15;
constexpr int32_t EXPLODE_GROUP = 13;
constexpr int32_t EXPLODE_SPREAD = 4;

// As shown: ripple-margin (the ripple stays inside its margin; gaps keep older pixels)
// Corners are taken as unsigned, so a negative coordinate fails the margin
// test as well.
bool insideMargin(uint32_t x, uint32_t y, uint32_t n) {
  return n < x && x < static_cast<uint32_t>(SCREEN_WIDTH) - n && n < y &&
         y < static_cast<uint32_t>(SCREEN_HEIGHT) - n;
}

// Moves the pixel at (q, y) by (dx, dy) and clears its old place.
void explodePixel(int32_t q, int32_t y, int32_t dx, int32_t dy) {
  if (q >= SCREEN_WIDTH)
    return;
  const uint8_t v = getPixel(q, y);
  putPixel(q + dx, y + dy, v);
  putPixel(q, y, 0);
}

} // namespace

void copyBlockCentred(int32_t destX, int32_t destY, int32_t sourceX, int32_t sourceY, uint32_t n,
                      const uint8_t* source) {
  const uint32_t h = n / 2;
  const uint32_t sourceLeft = static_cast<uint32_t>(sourceX) - h;
  const uint32_t sourceTop = static_cast<uint32_t>(sourceY) - h;
  const uint32_t destLeft = static_cast<uint32_t>(destX) - h;
  const uint32_t destTop = static_cast<uint32_t>(destY) - h;
  if (!insideMargin(sourceLeft, sourceTop, n) || !insideMargin(destLeft, destTop, n))
    return;
  // Past the margin test every corner and n are small enough for int32.
  const auto side = static_cast<int32_t>(n);
  const auto left = static_cast<int32_t>(destLeft);
  const auto top = static_cast<int32_t>(destTop);
  for (int32_t r = 0; r < side; ++r) {
    const uint8_t* row =
        source + (sourceTop + static_cast<uint32_t>(r)) * SCREEN_WIDTH + sourceLeft;
    for (int32_t c = 0; c < side; ++c)
      putPixel(left + c, top + r, row[c]);
  }
}

uint8_t rippleFrame(int32_t i, int32_t p, const uint8_t* source) {
  for (int32_t row = 0; row < SCREEN_HEIGHT; row += RIPPLE_BLOCK) {
    for (int32_t col = 0; col < SCREEN_WIDTH; col += RIPPLE_BLOCK) {
      const int32_t dx = CENTRE_X - col;
      const int32_t dy = CENTRE_Y - row;
      const auto d = static_cast<int32_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
      const double s = trigSin((d * RIPPLE_WAVE_NUMBER + p) % 256);
      // The strength is kept in single precision, as the effect always kept it.
      const auto f = static_cast<float>(i < RIPPLE_FULL_FRAME ? (i * s) * RIPPLE_RAMP
                                                              : s * RIPPLE_FULL_STRENGTH);
      const int32_t ox = static_cast<int32_t>(dx * static_cast<double>(f)) / CENTRE_X;
      const int32_t oy = static_cast<int32_t>(dy * static_cast<double>(f)) / CENTRE_Y;
      copyBlockCentred(col - ox, row - oy, col, row, RIPPLE_BLOCK, source);
      if (escapePressed())
        return 1;
    }
  }
  return 0;
}

uint8_t rippleEffect() {
  const uint8_t* source = titlePictures[5]->pixels;
  int32_t p = RIPPLE_FIRST_PHASE;
  for (int32_t i = RIPPLE_FIRST_FRAME; i <= RIPPLE_LAST_FRAME; ++i) {
    if (rippleFrame(i, p, source) != 0)
      return 1;
    delayMs(RIPPLE_FRAME_MS);
    p = (p + RIPPLE_PHASE_STEP) % 256;
  }
  return 0;
}

// In place and in this order: a pixel pushed down or right into a place not
// yet processed is pushed again when its new place comes up. Within a group of
// thirteen the steps overlap by one at a+3, a+6 and a+9, so those positions are
// processed twice, the second time moving the 0 just left there.
// As shown: explosion-in-place (positions processed twice and pixels pushed again)
void explodePass() {
  for (int32_t y = 0; y < SCREEN_HEIGHT; ++y) {
    const int32_t dy = (y - CENTRE_Y) / EXPLODE_SPREAD;
    for (int32_t a = 0; a < SCREEN_WIDTH; a += EXPLODE_GROUP) {
      const int32_t dx = (a - CENTRE_X) / EXPLODE_SPREAD;
      for (int32_t quarter = 0; quarter < 4; ++quarter) {
        for (int32_t k = 0; k < 4; ++k)
          explodePixel(a + quarter * 3 + k, y, dx, dy);
      }
    }
  }
}

uint8_t explodeEffect() {
  for (int pass = 0; pass < EXPLODE_PASSES; ++pass)
    explodePass();
  return 0;
}
