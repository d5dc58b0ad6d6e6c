// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/live/sdl_audio.h"

#include <algorithm>
#include <cstring>

#include "platform/viewer/sound_pull.h"

namespace {
constexpr int AUDIO_BUFFER_FRAMES = 1024;
} // namespace

uint64_t SdlAudio::realNs() const {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now() - origin_)
                                   .count());
}

void SdlAudio::setClock(const ViewerClock& clock, std::chrono::steady_clock::time_point origin) {
  std::lock_guard<std::mutex> lock(clockLock_);
  clock_ = clock;
  origin_ = origin;
}

int64_t SdlAudio::positionMs() {
  std::lock_guard<std::mutex> lock(clockLock_);
  if (!playing_ || !sounding_)
    return -1;
  // The buffer asked for last follows the one playing; the music moves on
  // at the show's pace in between.
  const uint64_t now = realNs();
  const uint64_t span =
      static_cast<uint64_t>(AUDIO_BUFFER_FRAMES) * 1000000000ULL / static_cast<uint64_t>(rate_);
  const uint64_t since = std::min(now - std::min(now, playedAtNs_), span) * clock_.rate;
  const int64_t frames = static_cast<int64_t>(playedStart_) - AUDIO_BUFFER_FRAMES +
                         static_cast<int64_t>(since * static_cast<uint64_t>(rate_) / 1000000000ULL);
  return std::max<int64_t>(0, frames) * 1000 / rate_;
}

uint64_t SdlAudio::taken() {
  std::lock_guard<std::mutex> lock(clockLock_);
  return pacer_.taken();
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
  if (device_ && rate == rate_ && channels == channels_ && pull) {
    // Opening a device can cost a sound server a good part of a second.
    stop();
    pull_ = pull;
    user_ = user;
    return true;
  }
  close();
  if (rate <= 0 || channels < 1 || channels > 2 || !startSubsystem())
    return false;
  pull_ = pull;
  user_ = user;
  channels_ = channels;
  rate_ = rate;
  scratch_.reserve(static_cast<size_t>(AUDIO_BUFFER_FRAMES) * 16 * static_cast<size_t>(channels));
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

void SdlAudio::start(uint64_t taken) {
  {
    std::lock_guard<std::mutex> lock(clockLock_);
    pacer_.start(clock_.now(realNs()), rate_, taken);
    sounding_ = false;
  }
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

void SdlAudio::abandon() {
  playing_ = false;
  halt();
  probe_ = 0;
  device_ = 0;
  pull_ = nullptr;
}

void SdlAudio::shutdown() {
  close();
  started_ = false;
}

void SdlAudio::silence(void* user, Uint8* stream, int len) {
  (void)user;
  std::memset(stream, 0, static_cast<size_t>(len));
}

// Takes from the program what keeps the music on the show's time; plays the
// last of it at the normal pace, nothing while the show runs fast.
void SdlAudio::feed(void* user, Uint8* stream, int len) {
  auto* self = static_cast<SdlAudio*>(user);
  const int frames = len / (2 * self->channels_);
  auto* out = reinterpret_cast<int16_t*>(stream);
  if (!self->pull_ || frames <= 0) {
    std::memset(stream, 0, static_cast<size_t>(len));
    return;
  }
  uint64_t rate;
  uint64_t wanted;
  {
    std::lock_guard<std::mutex> lock(self->clockLock_);
    const uint64_t now = self->realNs();
    rate = self->clock_.rate;
    wanted = self->pacer_.take(frames, self->clock_.now(now), rate);
    self->playedStart_ =
        self->pacer_.taken() - (rate == 1 ? std::min<uint64_t>(wanted, frames) : 0);
    self->playedAtNs_ = now;
    self->sounding_ = true;
  }
  pullSound({self->pull_, self->user_, self->channels_}, wanted, rate == 1, out, frames,
            self->scratch_);
  const int32_t gain = self->gain_.load();
  if (gain < UNITY_GAIN) {
    for (int i = 0; i < frames * self->channels_; ++i)
      out[i] = static_cast<int16_t>((out[i] * gain) >> 16);
  }
}

bool SdlAudio::startSubsystem() {
  if (!started_)
    started_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  return started_;
}
