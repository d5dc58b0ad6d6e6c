// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/viewer/sound_pacer.h"

namespace {
constexpr uint64_t NS_PER_SECOND = 1000000000ULL;
}

int64_t SoundPacer::framesAt(uint64_t showNs) const {
  const auto r = static_cast<uint64_t>(rate_);
  return static_cast<int64_t>(showNs / NS_PER_SECOND * r +
                              showNs % NS_PER_SECOND * r / NS_PER_SECOND);
}

void SoundPacer::start(uint64_t showNs, int rate, uint64_t taken) {
  rate_ = rate > 0 ? rate : 44100;
  taken_ = taken;
  lead_ = static_cast<int64_t>(taken) - framesAt(showNs);
  lastClockRate_ = 1;
  behind_ = false;
}

uint64_t SoundPacer::take(int frames, uint64_t showNs, uint64_t clockRate) {
  if (frames <= 0)
    return 0;
  const auto n = static_cast<uint64_t>(frames);
  uint64_t wanted = n;
  if (clockRate == 1 && lastClockRate_ == 1 && !behind_) {
    // The normal pace: what the device plays, and the lead it leaves.
    lead_ = static_cast<int64_t>(taken_) - framesAt(showNs);
  } else {
    // The music goes to where the show is, and at the normal pace plays this
    // request's frames from there.
    const int64_t target = framesAt(showNs) + lead_;
    wanted = target > static_cast<int64_t>(taken_) ? static_cast<uint64_t>(target) - taken_ : 0;
    if (clockRate == 1)
      wanted += n;
  }
  // Cut, the music stays behind and the next request goes on catching up.
  behind_ = wanted > MOST_FRAMES_TAKEN;
  if (behind_)
    wanted = MOST_FRAMES_TAKEN;
  lastClockRate_ = clockRate;
  taken_ += wanted;
  return wanted;
}
