// The window's sound output: SDL's audio device, fed from the program's
// pull in SDL's callback thread.
#pragma once

#include <SDL.h>

#include <atomic>

#include "platform/pc/pc.h"

class SdlAudio {
public:
  SdlAudio() = default;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;
  ~SdlAudio() { close(); }

  // Whether a device can be opened at all (asked once).
  bool available();
  // Opens the device paused; SDL converts to what the device takes.
  bool open(int rate, int channels, AudioPull pull, void* user);
  void start();
  // Returns only once no pull runs and none will.
  void stop();
  void close();
  // Forgets the subsystem; SDL_Quit follows.
  void shutdown();

  // The viewer's controls: the level of what is played (0 to 100 per cent),
  // and no sound at all while paused (the program's pulls stop as they do
  // between stop and start).
  void setVolume(int percent) { volume_ = percent; }
  void setPaused(bool paused);

private:
  static void silence(void* user, Uint8* stream, int len);
  static void feed(void* user, Uint8* stream, int len);
  bool startSubsystem();
  void halt();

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
  std::atomic<int> volume_{100};
};
