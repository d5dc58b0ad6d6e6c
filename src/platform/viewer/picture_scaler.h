// SPDX-License-Identifier: GPL-2.0-or-later
// The screen's picture enlarged to an output rectangle: whole factors by
// plain copies, then the small remaining reduction filtered linearly, which
// keeps edges crisp without the uneven pixel widths of a plain
// nearest-neighbour scale. The window, the page and screenshots draw with it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/viewer/screen_picture.h"

class PictureScaler {
public:
  // Draws into out (0x00RRGGBB, pitch in pixels) at width x height.
  void draw(const ScreenPicture& picture, uint32_t* out, int pitch, int width, int height);

private:
  struct Tap {
    int a = 0;
    int b = 0;
    uint32_t weight = 0; // of b, in 1/256
  };
  static void taps(std::vector<Tap>& into, int source, int destination);
  const uint32_t* expanded(const ScreenPicture& picture, int row, int slot);

  int sourceWidth_ = -1;
  int sourceHeight_ = -1;
  int width_ = -1;
  int height_ = -1;
  std::vector<Tap> columns_;
  std::vector<Tap> rows_;
  std::vector<uint32_t> lines_[2];
  int lineRow_[2] = {-1, -1};
};

// The picture at width x height as 24-bit RGB rows.
void drawPictureRgb(const ScreenPicture& picture, int width, int height, std::vector<uint8_t>& rgb);
