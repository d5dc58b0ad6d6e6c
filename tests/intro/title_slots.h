// SPDX-License-Identifier: GPL-2.0-or-later
// Seven small title pictures and palettes put straight into the slots, for
// the stages to show; released again at the end of each test.
#pragma once

#include <cstdint>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

#include "display/title_pictures.h"
#include "platform/pc/pc.h"
#include "support/test_machine.h"

// Picture n: value n * 30 + (x + y) % 7 everywhere (never 0), except picture
// 6, the sprite sheet, which is 0 outside its two drawings. Palette n: its
// largest component is top(n), so fades stay short.
inline int titleTop(int n) {
  return n + 2;
}

inline uint8_t titleValue(int n, int x, int y) {
  return static_cast<uint8_t>(n * 30 + (x + y) % 7);
}

// The sheet's drawings: 20x20 at column 0 and 22x22 at column 43 of row 0,
// each with a checkerboard of zeros inside so transparency shows.
inline uint8_t sheetValue(int x, int y) {
  const bool big = x < 20 && y < 20;
  const bool scroll = x >= 43 && x < 65 && y < 22;
  if (!big && !scroll)
    return 0;
  if ((x + y) % 2 == 0)
    return 0;
  return static_cast<uint8_t>(big ? 200 + y % 5 : 220 + x % 5);
}

// A fresh machine in mode 13h, native pace, with the port log on.
inline void startGraphics(std::vector<ScriptedKey> keys = {}) {
  HeadlessOptions options;
  options.pace = Pace::Native;
  options.keys = std::move(keys);
  options.recordPorts = true;
  options.inheritEnvironment = false;
  startTestMachine(options);
  biosSetVideoMode(VIDEO_MODE_GRAPHICS);
}

class TitleSlots : public ::testing::Test {
protected:
  void SetUp() override {
    for (int n = 1; n <= TITLE_PICTURE_COUNT; ++n) {
      titlePictures[n] = new Picture();
      titlePalettes[n] = new Palette();
      for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x)
          titlePictures[n]->pixels[y * 320 + x] = n == 6 ? sheetValue(x, y) : titleValue(n, x, y);
      }
      for (int i = 0; i < PALETTE_BYTES; ++i)
        titlePalettes[n]->components[i] = static_cast<uint8_t>((i + n) % (titleTop(n) + 1));
    }
  }

  void TearDown() override {
    for (int n = 1; n <= TITLE_PICTURE_COUNT; ++n)
      releaseTitlePicture(n);
  }
};
