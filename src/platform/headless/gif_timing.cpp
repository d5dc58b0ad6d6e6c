// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/headless/gif_timing.h"

// Picks the frames a GIF shows: show keeps a change in pending_ until the shortest delay has
// passed, and flush releases one left after the last frame.
bool GifTiming::show(uint64_t frame, bool changed, int64_t& centiseconds) {
  pending_ = pending_ || changed || shown_ < 0;
  const int64_t at = gifCentiseconds(frame);
  // Frames 0, 1 and 2 fall at 0, 1 and 3, so a change on frame 1 waits for frame 2.
  if (!pending_ || (shown_ >= 0 && at < shown_ + GIF_SHORTEST_DELAY))
    return false;
  pending_ = false;
  shown_ = at;
  centiseconds = at;
  return true;
}

bool GifTiming::flush(int64_t& centiseconds) {
  if (!pending_)
    return false;
  pending_ = false;
  shown_ += GIF_SHORTEST_DELAY;
  centiseconds = shown_;
  return true;
}

int64_t GifTiming::lastDelay(uint64_t frames, uint64_t holdFrames) const {
  const int64_t delay = gifCentiseconds(frames + holdFrames) - shown_;
  return delay < GIF_SHORTEST_DELAY ? GIF_SHORTEST_DELAY : delay;
}
