// SPDX-License-Identifier: GPL-2.0-or-later
// The two screen effects of the sprite sequence: the ripple of title picture 5
// and the explosion of whatever the screen shows.
#pragma once

#include <cstdint>

// Copies the n x n block centred on (sourceX, sourceY) of a 320-wide image to
// the screen, centred on (destX, destY); draws nothing unless both top-left
// corners lie strictly inside a margin of n.
void copyBlockCentred(int32_t destX, int32_t destY, int32_t sourceX, int32_t sourceY, uint32_t n,
                      const uint8_t* source);
// One frame of the ripple: frame number i (20..149), phase p, over a
// 320-wide source; 1 when Escape was seen, with the frame half drawn.
uint8_t rippleFrame(int32_t i, int32_t p, const uint8_t* source);
// 130 frames of a circular wave over title picture 5; 1 when Escape cut it short.
uint8_t rippleEffect();
// One in-place pass of the explosion over the whole screen.
void explodePass();
// Fifteen in-place passes that push every pixel away from the centre; always 0.
uint8_t explodeEffect();
