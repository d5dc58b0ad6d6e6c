// SPDX-License-Identifier: GPL-2.0-or-later
// One request of a sound device, filled the same way in every host: the
// frames the pacer says taken from the program in pieces, and at the normal
// pace the last of them played, silence before; while the show runs fast or
// stands, silence.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pc/pc.h"
#include "platform/viewer/sound_pacer.h"

struct SoundSource {
  AudioPull pull = nullptr;
  void* user = nullptr;
  int channels = 2;
};

// Takes `taken` frames (SoundPacer::take's answer) from the source and fills
// out (frames x channels samples). scratch is the caller's, kept between
// requests.
void pullSound(const SoundSource& source, uint64_t taken, bool normalPace, int16_t* out, int frames,
               std::vector<int16_t>& scratch);
