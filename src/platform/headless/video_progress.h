// SPDX-License-Identifier: GPL-2.0-or-later
// The video's progress on standard error: virtual seconds written and
// frames encoded per second, on one line that rewrites itself.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

class VideoProgress {
public:
  // Shown only when `on` (standard error is a terminal); runSeconds is the
  // part's length when known.
  VideoProgress(std::string path, double runSeconds, bool on);

  // Whether the line is due again (a quarter of a second after the last).
  bool due();
  void show(uint64_t frames, bool last);
  // The file was given up: the next message starts below the line.
  void abandon(uint64_t frames);

private:
  std::string path_;
  double runSeconds_;
  bool on_;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point shown_;
};
