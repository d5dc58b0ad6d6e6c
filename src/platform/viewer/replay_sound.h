// SPDX-License-Identifier: GPL-2.0-or-later
// The program's sound while a jump replays the show: what the device would
// have played is taken from the program at the show's pace and dropped, as
// fast forward does, so that the live show goes on with the music where it
// is at the jump's moment.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pc/pc.h"

class ReplaySound {
public:
  // The device the program opened, or none.
  void open(int rate, int channels, AudioPull pull, void* user);
  void close();
  // The program starts its output at the show's time showNs; `taken` frames
  // were taken from it before (a jump on while the music plays).
  void start(uint64_t showNs, uint64_t taken = 0);
  void stop(uint64_t showNs);
  // The frames due by the show's time showNs are taken and dropped.
  void catchUp(uint64_t showNs);

  bool running() const { return running_; }
  int rate() const { return rate_; }
  // Frames taken since the output started: the position in the music.
  uint64_t taken() const { return taken_; }

private:
  int64_t framesAt(uint64_t showNs) const;

  AudioPull pull_ = nullptr;
  void* user_ = nullptr;
  int rate_ = 0;
  int channels_ = 2;
  bool running_ = false;
  uint64_t taken_ = 0;
  int64_t offset_ = 0; // the music's frame at the show's time 0, as framesAt counts
  std::vector<int16_t> scratch_;
};
