// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/viewer/replay_sound.h"

#include <algorithm>

namespace {
constexpr uint64_t NS_PER_SECOND = 1000000000ULL;
constexpr int PIECE_FRAMES = 4096;
} // namespace

int64_t ReplaySound::framesAt(uint64_t showNs) const {
  const auto r = static_cast<uint64_t>(rate_);
  // Whole seconds and the remainder are scaled apart, so the full showNs * r, which could
  // overflow, is never formed: 1.5 s at 44100 gives 44100 + 22050 = 66150.
  return static_cast<int64_t>(showNs / NS_PER_SECOND * r +
                              showNs % NS_PER_SECOND * r / NS_PER_SECOND);
}

void ReplaySound::open(int rate, int channels, AudioPull pull, void* user) {
  pull_ = pull;
  user_ = user;
  rate_ = rate;
  channels_ = channels;
  running_ = false;
  taken_ = 0;
}

void ReplaySound::close() {
  pull_ = nullptr;
  running_ = false;
}

void ReplaySound::start(uint64_t showNs, uint64_t taken) {
  if (!pull_)
    return;
  running_ = true;
  taken_ = taken;
  // Ties the music to the show's clock: at 44100, starting at 2 s with 1000 taken gives -87200, so
  // 45100 are due at 3 s.
  offset_ = static_cast<int64_t>(taken) - framesAt(showNs);
}

void ReplaySound::stop(uint64_t showNs) {
  // Must come before running_ is cleared, as catchUp does nothing once stopped.
  catchUp(showNs);
  running_ = false;
}

void ReplaySound::catchUp(uint64_t showNs) {
  if (!running_ || !pull_)
    return;
  const int64_t due = framesAt(showNs) + offset_;
  const auto channels = static_cast<size_t>(channels_);
  while (static_cast<int64_t>(taken_) < due) {
    // Pieces keep scratch_ to 4096 frames however long the jump.
    const auto n =
        static_cast<int>(std::min<int64_t>(due - static_cast<int64_t>(taken_), PIECE_FRAMES));
    scratch_.resize(static_cast<size_t>(n) * channels);
    pull_(user_, scratch_.data(), n);
    taken_ += static_cast<uint64_t>(n);
  }
}
