// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/headless/video_convert.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstring>

#include "platform/viewer/screen_image.h"

// Turns a screen picture into a newly allocated AVFrame along one of three paths, chosen by the
// pixel format. PAL8 writes palette indices; BGR0 scales straight into the frame; YUV420P scales
// into pixels_ first and has swscale convert the colours. The two enlarged forms are blackened
// before the picture is drawn inside place_. The YUV path keeps pixels_ and the swscale context
// from call to call, so calls on one converter must not overlap.
VideoConverter::VideoConverter(AVPixelFormat format, int width, int height, PictureRect place,
                               PictureLook look)
    : format_(format), width_(width), height_(height), place_(place) {
  scaler_.setLook(look);
}

VideoConverter::~VideoConverter() {
  // Still null if no YUV420P picture was converted; sws_freeContext accepts that.
  sws_freeContext(colours_);
}

void copyScreenPicture(const ScreenPicture& from, ScreenPicture& to) {
  to.width = from.width;
  to.height = from.height;
  to.colourCount = from.colourCount;
  std::memcpy(to.palette, from.palette, sizeof to.palette);
  std::memcpy(to.colours, from.colours, sizeof to.colours);
  // The source rows are tightly packed, one byte a pixel, with no padding between them.
  to.pixels.assign(from.rows, from.rows + static_cast<size_t>(from.width) * from.height);
  // Set only after the assign, which may move the vector's buffer.
  to.rows = to.pixels.data();
}

// Black where the 4:3 picture does not fill the frame.
void VideoConverter::fillBars(AVFrame* frame) const {
  if (place_.w == width_ && place_.h == height_)
    return;
  // In limited range black is luma 16 with both chroma planes at the neutral 128; zeros would not
  // be black. The whole frame is filled, and the picture drawn later covers its own part.
  if (format_ == AV_PIX_FMT_YUV420P) {
    for (int y = 0; y < height_; ++y)
      std::memset(frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0], 16,
                  static_cast<size_t>(width_));
    for (int plane = 1; plane < 3; ++plane)
      for (int y = 0; y < (height_ + 1) / 2; ++y)
        std::memset(frame->data[plane] + static_cast<ptrdiff_t>(y) * frame->linesize[plane], 128,
                    static_cast<size_t>((width_ + 1) / 2));
  } else {
    for (int y = 0; y < height_; ++y)
      std::memset(frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0], 0,
                  static_cast<size_t>(width_) * 4);
  }
}

// The indices as the screen image lays them out: mode 13h doubled both
// ways, text as it comes; the palette as FFmpeg's PAL8 has it (0xAARRGGBB).
// Each colour is given by the first entry that holds it: FFmpeg's GIF
// encoder merges equal entries and loses the pixels of the later ones.
void VideoConverter::drawIndices(const ScreenPicture& picture, AVFrame* frame) const {
  auto* palette = reinterpret_cast<uint32_t*>(frame->data[1]);
  uint8_t first[256];
  for (int i = 0; i < 256; ++i) {
    // Entries past colourCount become opaque black, so they too can be duplicates. If entries 0
    // and 5 are both black, first[5] is 0 and pixels of 5 are written as 0.
    palette[i] = 0xFF000000u | (i < picture.colourCount ? picture.colours[i] : 0);
    first[i] = static_cast<uint8_t>(i);
    for (int j = 0; j < i; ++j) {
      if (palette[j] == palette[i]) {
        first[i] = static_cast<uint8_t>(j);
        break;
      }
    }
  }
  // The picture's size must be nonzero and divide the screen image's. At 640x400, a 320x200
  // picture repeats by 2 both ways, and row 399 reads source row 199.
  const int repeatX = SCREEN_IMAGE_WIDTH / picture.width;
  const int repeatY = SCREEN_IMAGE_HEIGHT / picture.height;
  for (int y = 0; y < SCREEN_IMAGE_HEIGHT; ++y) {
    const uint8_t* from = picture.rows + static_cast<size_t>(y / repeatY) * picture.width;
    uint8_t* to = frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0];
    for (int x = 0; x < picture.width; ++x)
      for (int k = 0; k < repeatX; ++k)
        *to++ = first[from[x]];
  }
}

// The caller owns the returned frame and frees it with av_frame_free.
AVFrame* VideoConverter::convert(const ScreenPicture& picture) {
  AVFrame* frame = av_frame_alloc();
  if (!frame)
    return nullptr;
  frame->format = format_;
  frame->width = width_;
  frame->height = height_;
  // Alignment 0 lets FFmpeg choose, so rows may be padded: step by linesize, not by width.
  if (av_frame_get_buffer(frame, 0) < 0) {
    av_frame_free(&frame);
    return nullptr;
  }
  if (format_ == AV_PIX_FMT_PAL8) {
    drawIndices(picture, frame);
    return frame;
  }
  fillBars(frame);
  if (format_ == AV_PIX_FMT_BGR0) {
    // 0x00RRGGBB words are BGR0 bytes: the scaler draws into the frame.
    auto* at = reinterpret_cast<uint32_t*>(frame->data[0] +
                                           static_cast<ptrdiff_t>(place_.y) * frame->linesize[0]) +
               place_.x;
    // The scaler takes its stride in pixels, linesize counts bytes.
    scaler_.draw(picture, at, frame->linesize[0] / 4, place_.w, place_.h);
    return frame;
  }
  pixels_.resize(static_cast<size_t>(place_.w) * static_cast<size_t>(place_.h));
  scaler_.draw(picture, pixels_.data(), place_.w, place_.w, place_.h);
  if (!colours_) {
    // Same size in and out: swscale only converts the colours.
    colours_ = sws_getContext(place_.w, place_.h, AV_PIX_FMT_BGR0, place_.w, place_.h,
                              AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr);
    if (!colours_) {
      av_frame_free(&frame);
      return nullptr;
    }
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    // Full-range RGB in, limited-range BT.709 out; brightness 0 and contrast and saturation of 1.0
    // (in 16.16 fixed point) leave the picture otherwise unchanged.
    sws_setColorspaceDetails(colours_, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
  }
  uint8_t* planes[3];
  planes[0] = frame->data[0] + static_cast<ptrdiff_t>(place_.y) * frame->linesize[0] + place_.x;
  // Chroma is halved both ways, so place_ should start at even coordinates: a picture at x = 240
  // has its chroma at 120.
  for (int k = 1; k < 3; ++k)
    planes[k] =
        frame->data[k] + static_cast<ptrdiff_t>(place_.y / 2) * frame->linesize[k] + place_.x / 2;
  const uint8_t* source[1] = {reinterpret_cast<const uint8_t*>(pixels_.data())};
  const int stride[1] = {place_.w * 4};
  sws_scale(colours_, source, stride, 0, place_.h, planes, frame->linesize);
  return frame;
}
