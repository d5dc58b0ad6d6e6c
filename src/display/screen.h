// SPDX-License-Identifier: GPL-2.0-or-later
// Screen, palette and timing services: how the stages switch modes, set
// colours, draw, poll Escape and wait. Two go to the PC (pc.h) beside them:
// fadeOut streams the DAC ports itself, one component between two Escape
// polls, and the credits write with the run-time's text output. A stage that
// cannot go on leaves through run_failure.h.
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
