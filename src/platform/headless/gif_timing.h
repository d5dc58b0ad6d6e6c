// SPDX-License-Identifier: GPL-2.0-or-later
// When a GIF shows the 70 Hz scanout frames. GIF delays are whole
// hundredths of a second and browsers stretch delays under two hundredths,
// so a frame is shown at its own time rounded to a hundredth, and only once
// two hundredths have passed since the frame before; a picture that changed
// meanwhile is shown by the first frame that may be. The delays then add up
// to the true times.
#pragma once

#include <cstdint>

// The frame's start in hundredths of a second from the part's first frame.
constexpr int64_t gifCentiseconds(uint64_t frame) {
  return static_cast<int64_t>((frame * 100 + 35) / 70);
}

constexpr int64_t GIF_SHORTEST_DELAY = 2;

class GifTiming {
public:
  // Frame `frame` of the part (counted from 0, one call each, in order);
  // changed when its picture differs from the frame before. True when it is
  // to be shown, at *centiseconds.
  bool show(uint64_t frame, bool changed, int64_t& centiseconds);
  // At the end: true when a changed picture still waits to be shown (the
  // last frame's), at *centiseconds, as soon as it may.
  bool flush(int64_t& centiseconds);
  // The delay of the last frame shown, for a part of `frames` frames held
  // `holdFrames` more.
  int64_t lastDelay(uint64_t frames, uint64_t holdFrames) const;

private:
  int64_t shown_ = -1; // when the last frame shown starts
  bool pending_ = false;
};
