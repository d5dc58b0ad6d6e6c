// SPDX-License-Identifier: GPL-2.0-or-later
#include "display/screen.h"

#include "platform/pc/pc.h"

// Runs 42 steps of 10 ms, about 0.42 s, before the mode changes. The loop ends at 1, so the
// unsigned v never wraps below zero.
uint8_t enterGraphicsMode() {
  // Entry 7 is the grey of ordinary text: dim it to near black first.
  for (uint8_t v = 42; v >= 1; --v) {
    writeDacEntry(7, v, v, v);
    delayMs(10);
  }
  biosSetVideoMode(VIDEO_MODE_GRAPHICS);
  return 0;
}

uint8_t enterTextMode() {
  biosSetVideoMode(VIDEO_MODE_TEXT);
  return 0;
}

void writeDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  portOut(PORT_DAC_WRITE_INDEX, index);
  portOut(PORT_DAC_DATA, red);
  portOut(PORT_DAC_DATA, green);
  portOut(PORT_DAC_DATA, blue);
}

void uploadPalette(const Palette& palette) {
  // The index is set once: the DAC moves to the next entry after every three components, so 768
  // bytes fill entries 0 to 255 in order.
  portOut(PORT_DAC_WRITE_INDEX, 0);
  for (int i = 0; i < PALETTE_BYTES; ++i)
    portOut(PORT_DAC_DATA, palette.components[i]);
}

void showPicture(const uint8_t* image) {
  vgaCopyIn(0, image, VGA_BYTES);
}

void putPixel(int32_t x, int32_t y, uint8_t value) {
  // Without the x test, x = 320 on row 0 would land on offset 320, the first pixel of row 1.
  if (x < 0 || x >= SCREEN_WIDTH || y < 0 || y >= SCREEN_HEIGHT)
    return;
  vgaWriteByte(static_cast<uint32_t>(y * SCREEN_WIDTH + x), value);
}

uint8_t getPixel(int32_t x, int32_t y) {
  if (x < 0 || x >= SCREEN_WIDTH || y < 0 || y >= SCREEN_HEIGHT)
    return 0;
  return vgaReadByte(static_cast<uint32_t>(y * SCREEN_WIDTH + x));
}

bool escapePressed() {
  return portIn(PORT_KEYBOARD_DATA) == SCAN_ESCAPE;
}

void delayMs(int32_t n) {
  clockDelayMs(n);
}

void sleepSeconds(int32_t n) {
  clockSleepSeconds(n);
}
