// The two screen effects of the sprite sequence: the ripple of title picture 5
// and the explosion of whatever the screen shows.
#pragma once

#include <cstdint>

// Copies the n x n block centred on (sourceX, sourceY) of a 320-wide image to
// the screen, centred on (destX, destY); draws nothing unless both top-left
// corners lie strictly inside a margin of n.
void copyBlockCentred(int32_t destX, int32_t destY, int32_t sourceX, int32_t sourceY, uint32_t n,
                      const uint8_t* source);
// 130 frames of a circular wave over title picture 5; 1 when Escape cut it short.
uint8_t rippleEffect();
// One in-place pass of the explosion over the whole screen.
void explodePass();
// Fifteen in-place passes that push every pixel away from the centre; always 0.
uint8_t explodeEffect();
