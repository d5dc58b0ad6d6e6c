// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/viewer/sound_pull.h"

#include <algorithm>
#include <cstring>

namespace {
// Frames dropped on the way to the ones played are pulled this many at a time.
constexpr uint64_t PIECE_FRAMES = 16 * 1024;
} // namespace

void pullSound(const SoundSource& source, uint64_t taken, bool normalPace, int16_t* out, int frames,
               std::vector<int16_t>& scratch) {
  if (frames <= 0)
    return;
  const auto channels = static_cast<size_t>(source.channels);
  const auto length = static_cast<uint64_t>(frames);
  std::fill(out, out + length * channels, int16_t{0});
  if (!source.pull || taken == 0)
    return;
  if (normalPace && taken <= length) {
    // The usual case: straight into the device's buffer, after any silence.
    source.pull(source.user, out + (length - taken) * channels, static_cast<int>(taken));
    return;
  }
  uint64_t left = taken;
  while (left > 0) {
    const uint64_t piece = std::min(left, PIECE_FRAMES);
    scratch.resize(piece * channels);
    source.pull(source.user, scratch.data(), static_cast<int>(piece));
    left -= piece;
    // The last piece ends with the frames played; a short one leaves the
    // rest of them to the piece before it.
    if (normalPace) {
      const uint64_t playedFrom = taken - length; // frames before the played ones
      const uint64_t pieceFrom = taken - left - piece;
      const uint64_t from = std::max(playedFrom, pieceFrom);
      if (from < pieceFrom + piece)
        std::memcpy(out + (from - playedFrom) * channels,
                    scratch.data() + (from - pieceFrom) * channels,
                    (pieceFrom + piece - from) * channels * sizeof(int16_t));
    }
  }
}
