// SPDX-License-Identifier: GPL-2.0-or-later
// The screen's picture as an encoder's frame: enlarged into the 4:3
// rectangle with the shared PictureScaler (the window's and the page's
// picture), then only its colours converted; or, for a GIF, the palette
// indices themselves at 640x400. Inside the FFmpeg writer only.
#pragma once

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <cstdint>
#include <vector>

#include "platform/viewer/picture_geometry.h"
#include "platform/viewer/picture_scaler.h"
#include "platform/viewer/screen_picture.h"

struct SwsContext;

class VideoConverter {
public:
  // format: AV_PIX_FMT_BGR0 (lossless), AV_PIX_FMT_YUV420P (BT.709, limited
  // range) or AV_PIX_FMT_PAL8 (640x400 indices in the picture's palette).
  VideoConverter(AVPixelFormat format, int width, int height, PictureRect place,
                 PictureLook look = PictureLook::Smooth);
  ~VideoConverter();
  VideoConverter(const VideoConverter&) = delete;
  VideoConverter& operator=(const VideoConverter&) = delete;

  // A new frame of the picture; null when memory ran out.
  AVFrame* convert(const ScreenPicture& picture);

private:
  void fillBars(AVFrame* frame) const;
  void drawIndices(const ScreenPicture& picture, AVFrame* frame) const;

  AVPixelFormat format_;
  int width_;
  int height_;
  PictureRect place_;
  PictureScaler scaler_;
  std::vector<uint32_t> pixels_; // the 4:3 picture before colour conversion
  SwsContext* colours_ = nullptr;
};

// A copy of a picture that owns its pixels (the machine's memory moves on).
void copyScreenPicture(const ScreenPicture& from, ScreenPicture& to);
