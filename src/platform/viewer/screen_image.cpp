// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/viewer/screen_image.h"

#include <algorithm>

#include "platform/viewer/screen_picture.h"

// Takes the current screen as palette indices and expands them to RGB, repeating pixels to fill
// the fixed size. The picture is static so its buffer is reused between calls, which therefore
// must not overlap on two threads.
void renderScreenImage(std::vector<uint8_t>& rgb) {
  static ScreenPicture picture;
  takeScreenPicture(picture, TEXT_CELL_NARROW);
  rgb.resize(static_cast<size_t>(SCREEN_IMAGE_WIDTH) * SCREEN_IMAGE_HEIGHT * 3);
  // Mode 13h's 320x200 is doubled both ways; text comes at 640x400 as it is.
  const int repeat = SCREEN_IMAGE_WIDTH / picture.width;
  const size_t rowBytes = static_cast<size_t>(SCREEN_IMAGE_WIDTH) * 3;
  for (int y = 0; y < picture.height; ++y) {
    const uint8_t* source = picture.rows + static_cast<size_t>(y) * picture.width;
    // With repeat 2, source row 5 starts at output row 10.
    uint8_t* row = rgb.data() + static_cast<size_t>(y * repeat) * rowBytes;
    uint8_t* p = row;
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t* c = picture.palette + source[x] * 3;
      for (int d = 0; d < repeat; ++d, p += 3) {
        p[0] = c[0];
        p[1] = c[1];
        p[2] = c[2];
      }
    }
    // The finished row is copied below itself; with repeat 1 nothing is left to do.
    for (int k = 1; k < repeat; ++k)
      std::copy(row, row + rowBytes, row + static_cast<size_t>(k) * rowBytes);
  }
}
