// SPDX-License-Identifier: GPL-2.0-or-later
// What the parts of the music service share: the chosen device, the mix
// buffer, the modules loaded and the one the output plays; music_state.cpp
// also holds the error word and its message (declared in music.h). The
// loader, the output and the service's start all build on it; it calls none
// of them.
#pragma once

#include <libopenmpt/libopenmpt.h>

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "music/card_probe.h"
#include "music/sound_devices.h"

struct MusicModule {
  openmpt_module* player;
  uint8_t* fileBytes; // kept to start the module afresh on a later play
  std::size_t fileSize;
  bool played;
  MusicModule* next; // the modules loaded and not yet freed, newest first
};

struct MusicService {
  CardProbe probe;
  SoundSetup setup;
  CardOutput output;
  bool deviceReady; // the dialog chose a device and it started

  // The DMA buffer: the mixer renders into it, the card's converter reads
  // from it. Reserved once by musicInit.
  float* mixBuffer;
  int mixFrames; // stereo frames it holds

  // The output pulls beside the main flow; `lock` guards what both touch.
  std::mutex lock;
  MusicModule* playing;
  int32_t amplification;

  // Touched by the main flow only.
  MusicModule* loaded;
};

extern MusicService musicService;

// Sets musicError and the line naming the cause: "subject: reason", or the
// reason alone when there is no subject.
void noteMusicFailure(int32_t error, const char* subject, const char* reason);
