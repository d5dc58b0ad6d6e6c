// What the parts of the music service share: the chosen device, the mix
// buffer, and the module that the output plays.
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

// A player for a module's bytes that checks it is an S3M module; null with
// the reason in `error` otherwise.
openmpt_module* createModulePlayer(const uint8_t* bytes, std::size_t size, int32_t& error);

// Releases a module that no output plays any more: its player, its bytes and
// its place among the loaded modules.
void releaseModule(MusicModule* module);

// The platform's pull: fills `frames` frames for the chosen card.
void pullCardOutput(void* user, int16_t* out, int frames);
// Opens the host output for the chosen card; false when it cannot start.
bool startCardOutput();
