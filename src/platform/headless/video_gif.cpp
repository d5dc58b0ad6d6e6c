// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/headless/video_gif.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <cstring>
#include <utility>

GifFrames::GifFrames(AVCodecContext* encoder, Encode encode)
    : encoder_(encoder), encode_(std::move(encode)) {}

bool GifFrames::frame(uint64_t frame, const std::shared_ptr<VideoPicture>& picture,
                      std::string& reason) {
  const bool changed = picture != last_;
  last_ = picture;
  int64_t centiseconds = 0;
  return !timing_.show(frame, changed, centiseconds) || showLast(centiseconds, reason);
}

// FFmpeg's GIF encoder leaves out (and crops away) the pixels whose index the
// frame before had, whenever the colours are the first frame's; after a frame
// in other colours that would keep those colours. A frame whose colours
// differ from the frame before is written whole.
bool GifFrames::showLast(int64_t centiseconds, std::string& reason) {
  const AVFrame* previous = shown_ ? shown_->frame : nullptr;
  const bool sameColours =
      previous && std::memcmp(previous->data[1], last_->frame->data[1], AVPALETTE_SIZE) == 0;
  if (sameColours)
    av_opt_set(encoder_->priv_data, "gifflags", "offsetting+transdiff", 0);
  else
    av_opt_set_int(encoder_->priv_data, "gifflags", 0, 0);
  shown_ = last_;
  AVFrame* frame = av_frame_clone(last_->frame);
  frame->pts = centiseconds;
  const bool ok = encode_(frame, reason);
  av_frame_free(&frame);
  return ok;
}

bool GifFrames::finish(AVFormatContext* format, uint64_t frames, uint64_t holdFrames,
                       std::string& reason) {
  int64_t centiseconds = 0;
  if (timing_.flush(centiseconds) && !showLast(centiseconds, reason))
    return false;
  av_opt_set_int(format->priv_data, "final_delay", timing_.lastDelay(frames, holdFrames), 0);
  return true;
}
