#include "platform/live/sdl_audio.h"

#include <cstring>

namespace {
constexpr int AUDIO_BUFFER_FRAMES = 1024;
}

bool SdlAudio::available() {
  if (checked_)
    return usable_;
  checked_ = true;
  if (!startSubsystem())
    return false;
  // A device must open too: SDL can start a driver with nothing behind it.
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = AUDIO_BUFFER_FRAMES;
  want.callback = silence;
  // Closing it waits for SDL's device thread to finish a buffer; left open
  // (paused) until the device proper opens, that wait is not in the way.
  probe_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  usable_ = probe_ != 0;
  return usable_;
}

bool SdlAudio::open(int rate, int channels, AudioPull pull, void* user) {
  close();
  if (rate <= 0 || channels < 1 || channels > 2 || !startSubsystem())
    return false;
  pull_ = pull;
  user_ = user;
  channels_ = channels;
  SDL_AudioSpec want{};
  want.freq = rate;
  want.format = AUDIO_S16SYS;
  want.channels = static_cast<Uint8>(channels);
  want.samples = AUDIO_BUFFER_FRAMES;
  want.callback = feed;
  want.userdata = this;
  // No allowed changes: SDL converts to what the device takes.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  return device_ != 0;
}

void SdlAudio::start() {
  playing_ = true;
  if (device_ && !paused_)
    SDL_PauseAudioDevice(device_, 0);
}

void SdlAudio::setPaused(bool paused) {
  paused_ = paused;
  if (!device_ || !playing_)
    return;
  if (paused)
    halt();
  else
    SDL_PauseAudioDevice(device_, 0);
}

void SdlAudio::stop() {
  playing_ = false;
  halt();
}

void SdlAudio::halt() {
  if (!device_)
    return;
  SDL_PauseAudioDevice(device_, 1);
  // A callback already running finishes under the device lock; once we
  // hold it, no pull runs and none will while paused.
  SDL_LockAudioDevice(device_);
  SDL_UnlockAudioDevice(device_);
}

void SdlAudio::close() {
  if (probe_) {
    SDL_CloseAudioDevice(probe_);
    probe_ = 0;
  }
  if (device_) {
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  pull_ = nullptr;
  playing_ = false;
}

void SdlAudio::shutdown() {
  close();
  started_ = false;
}

void SdlAudio::silence(void* user, Uint8* stream, int len) {
  (void)user;
  std::memset(stream, 0, static_cast<size_t>(len));
}

void SdlAudio::feed(void* user, Uint8* stream, int len) {
  auto* self = static_cast<SdlAudio*>(user);
  const int frames = len / (2 * self->channels_);
  if (self->pull_ && frames > 0) {
    self->pull_(self->user_, reinterpret_cast<int16_t*>(stream), frames);
    const int used = frames * 2 * self->channels_;
    std::memset(stream + used, 0, static_cast<size_t>(len - used));
    const int volume = self->volume_.load();
    if (volume < 100) {
      auto* samples = reinterpret_cast<int16_t*>(stream);
      for (int i = 0; i < frames * self->channels_; ++i)
        samples[i] = static_cast<int16_t>(samples[i] * volume / 100);
    }
  } else {
    std::memset(stream, 0, static_cast<size_t>(len));
  }
}

bool SdlAudio::startSubsystem() {
  if (!started_)
    started_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  return started_;
}
