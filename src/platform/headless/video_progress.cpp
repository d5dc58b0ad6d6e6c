// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/headless/video_progress.h"

#include <cstdio>
#include <utility>

#include "platform/headless/video_encoders.h"

// Writes a status line to standard error: due() measures from the last show(), or from
// construction before the first, and show() averages the speed over the whole time since
// construction.
VideoProgress::VideoProgress(std::string path, double runSeconds, bool on)
    : path_(std::move(path)), runSeconds_(runSeconds), on_(on),
      started_(std::chrono::steady_clock::now()), shown_(started_) {}

bool VideoProgress::due() {
  return on_ && std::chrono::steady_clock::now() - shown_ >= std::chrono::milliseconds(250);
}

void VideoProgress::show(uint64_t frames, bool last) {
  if (!on_)
    return;
  const auto now = std::chrono::steady_clock::now();
  shown_ = now;
  const double wall = std::chrono::duration<double>(now - started_).count();
  const double seconds = static_cast<double>(frames) / VIDEO_FRAME_RATE;
  char of[48] = "";
  if (runSeconds_ > 0)
    std::snprintf(of, sizeof of, " of %.1f", runSeconds_);
  // The carriage return goes back over the previous line, and the spaces at the end cover what a
  // slightly longer one left behind.
  std::fprintf(stderr, "\rzebranium-render: %s %.1f%s s of virtual time, %.0f frames/s   %s",
               path_.c_str(), seconds, of, wall > 0 ? static_cast<double>(frames) / wall : 0.0,
               last ? "\n" : "");
  std::fflush(stderr);
}

void VideoProgress::abandon(uint64_t frames) {
  // With no frames encoded, no line break is written.
  if (on_ && frames > 0)
    std::fputc('\n', stderr);
}
