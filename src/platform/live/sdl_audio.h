// SPDX-License-Identifier: GPL-2.0-or-later
// The window's sound output: SDL's audio device, fed from the program's
// pull in SDL's callback thread.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "platform/pc/pc.h"
#include "platform/viewer/sound_pacer.h"
#include "platform/viewer/viewer_clock.h"

class SdlAudio {
public:
  SdlAudio() = default;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;
  ~SdlAudio() { close(); }

  // Whether a device can be opened at all (asked once).
  bool available();
  // Opens the device paused; SDL converts to what the device takes. A
  // device open in that format already is kept (a fresh program after a
  // jump opens it again): only its pull changes.
  bool open(int rate, int channels, AudioPull pull, void* user);
  // `taken` frames were taken from the program before (by a jump's replay):
  // the music plays on from there at the show's time now.
  void start(uint64_t taken = 0);
  // Returns only once no pull runs and none will.
  void stop();
  void close();
  // Stops every pull and leaves the devices to the end of the process.
  void abandon();
  // Forgets the subsystem; SDL_Quit follows.
  void shutdown();

  // The viewer's controls: the factor of what is played (0 to 1), and no
  // sound at all while paused (the program's pulls stop as they do between
  // stop and start).
  void setGain(double factor) {
    gain_ = static_cast<int32_t>(std::clamp(factor, 0.0, 1.0) * UNITY_GAIN + 0.5);
  }
  void setPaused(bool paused);
  // The factor set last.
  double gain() const { return static_cast<double>(gain_.load()) / UNITY_GAIN; }

  // The show's clock, whose time the music keeps (the real clock counted
  // from origin, paused or fast as the viewer steers it).
  void setClock(const ViewerClock& clock, std::chrono::steady_clock::time_point origin);

  // Where in the music the sample the device is playing now lies, in
  // milliseconds since the program started the output; -1 while none plays.
  int64_t positionMs();
  // Frames taken from the program since it started the output.
  uint64_t taken();

private:
  static void silence(void* user, Uint8* stream, int len);
  static void feed(void* user, Uint8* stream, int len);
  bool startSubsystem();
  void halt();
  uint64_t realNs() const;

  bool started_ = false;
  bool checked_ = false;
  bool usable_ = false;
  SDL_AudioDeviceID probe_ = 0;
  SDL_AudioDeviceID device_ = 0;
  AudioPull pull_ = nullptr;
  void* user_ = nullptr;
  int channels_ = 2;
  bool playing_ = false; // started by the program
  bool paused_ = false;
  static constexpr int32_t UNITY_GAIN = 65536;
  std::atomic<int32_t> gain_{UNITY_GAIN};
  int rate_ = 44100;

  // Shared with the callback thread.
  std::mutex clockLock_;
  ViewerClock clock_;
  std::chrono::steady_clock::time_point origin_ = std::chrono::steady_clock::now();
  SoundPacer pacer_;
  uint64_t playedStart_ = 0; // the music's frame the last buffer began with
  uint64_t playedAtNs_ = 0;  // when it was asked for, on the real clock
  bool sounding_ = false;    // a buffer of music is in the device
  std::vector<int16_t> scratch_;
};
