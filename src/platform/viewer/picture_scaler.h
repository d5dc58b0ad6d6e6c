// SPDX-License-Identifier: GPL-2.0-or-later
// The screen's picture enlarged to an output rectangle, in one of three
// looks. Smooth: whole factors by plain copies, then the small remaining
// reduction filtered linearly, which keeps edges crisp without the uneven
// pixel widths of a plain nearest-neighbour scale. Sharp: every output pixel
// one source pixel, whole copies of each row and the columns widened by the
// nearest-pixel rule to keep 4:3, black around what whole rows leave. Crt:
// the smooth columns seen through an aperture grille, each source row a
// scanline of soft edges. The window, the page, captures and screenshots
// draw with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/viewer/picture_geometry.h"
#include "platform/viewer/screen_picture.h"

enum class PictureLook : uint8_t { Sharp, Smooth, Crt };

// "sharp", "smooth", "crt".
const char* pictureLookName(PictureLook look);
// False for a name that is none of them.
bool pictureLookNamed(const std::string& name, PictureLook& look);
// The one F11 goes on to: sharp, smooth, crt, then sharp again.
PictureLook nextPictureLook(PictureLook look);

// Where a look puts a source sourceHeight rows tall inside the output
// rectangle it draws (width x height, 4:3 already): all of it, except in the
// sharp look, whose picture is a whole number of rows tall (when the output
// has room for one), 4:3 and centred.
PictureRect lookPictureRect(PictureLook look, int width, int height, int sourceHeight);

class PictureScaler {
public:
  void setLook(PictureLook look);
  PictureLook look() const { return look_; }

  // Draws into out (0x00RRGGBB, pitch in pixels) at width x height.
  void draw(const ScreenPicture& picture, uint32_t* out, int pitch, int width, int height);

private:
  struct Tap {
    int a = 0;
    int b = 0;
    uint32_t weight = 0; // of b, in 1/256
  };
  static void taps(std::vector<Tap>& into, int source, int destination);
  void layOut(const ScreenPicture& picture, int width, int height);
  const uint32_t* expanded(const ScreenPicture& picture, int row, int slot);
  const uint8_t* masked(const ScreenPicture& picture, int row, int slot);
  void drawSmooth(const ScreenPicture& picture, uint32_t* out, int pitch);
  void drawSharp(const ScreenPicture& picture, uint32_t* out, int pitch);
  void drawCrt(const ScreenPicture& picture, uint32_t* out, int pitch);

  PictureLook look_ = PictureLook::Smooth;
  PictureLook laidOut_ = PictureLook::Smooth;
  int sourceWidth_ = -1;
  int sourceHeight_ = -1;
  int width_ = -1;
  int height_ = -1;
  std::vector<Tap> columns_;
  std::vector<Tap> rows_;
  std::vector<int> nearest_;   // sharp: the source column of each output column
  PictureRect inner_;          // sharp: where the picture goes
  std::vector<uint16_t> mask_; // crt: the grille's gain of each output byte, in 1/256
  struct Beam {
    int a = 0;
    int b = 0;
    uint16_t weightA = 0; // in 1/256
    uint16_t weightB = 0;
  };
  std::vector<Beam> beams_; // crt: the two scanlines each output row sees
  std::vector<uint32_t> lines_[2];
  int lineRow_[2] = {-1, -1};
  std::vector<uint8_t> maskedLines_[2];
  int maskedRow_[2] = {-1, -1};
};

// The picture at width x height as 24-bit RGB rows.
void drawPictureRgb(const ScreenPicture& picture, int width, int height, std::vector<uint8_t>& rgb,
                    PictureLook look = PictureLook::Smooth);
