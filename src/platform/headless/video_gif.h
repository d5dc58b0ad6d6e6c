// SPDX-License-Identifier: GPL-2.0-or-later
// A GIF's frames: only those its hundredths can show (gif_timing.h), each
// written whole when its colours differ from the frame shown before, and
// the last one's delay reaching to the end of the held ending. Inside the
// FFmpeg writer only.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/headless/gif_timing.h"
#include "platform/headless/video_pipeline.h"

class GifFrames {
public:
  // Hands the encoder a frame to encode at its time; false with a reason.
  using Encode = std::function<bool(AVFrame* frame, std::string& reason)>;
  GifFrames(AVCodecContext* encoder, Encode encode);

  // Frame `frame` of the part (each once, in order).
  bool frame(uint64_t frame, const std::shared_ptr<VideoPicture>& picture, std::string& reason);
  // After the part's `frames`: the picture still waiting, and the last
  // delay for an ending held `holdFrames` more.
  bool finish(AVFormatContext* format, uint64_t frames, uint64_t holdFrames, std::string& reason);

private:
  bool showLast(int64_t centiseconds, std::string& reason);

  AVCodecContext* encoder_;
  Encode encode_;
  GifTiming timing_;
  std::shared_ptr<VideoPicture> last_;  // the last frame's picture
  std::shared_ptr<VideoPicture> shown_; // the picture of the last frame shown
};
