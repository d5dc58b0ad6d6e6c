// Screen, palette and timing services: the only way the stages reach the
// adapter, the keyboard and the clock.
#pragma once

#include <cstdint>

#include "display/types.h"

uint8_t enterGraphicsMode();
uint8_t enterTextMode();
void writeDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void uploadPalette(const Palette& palette);
void showPicture(const uint8_t* image);
void putPixel(int32_t x, int32_t y, uint8_t value);
// Reads one pixel of the Screen back; positions off the screen read 0.
uint8_t getPixel(int32_t x, int32_t y);
bool escapePressed();
void delayMs(int32_t n);
void sleepSeconds(int32_t n);
