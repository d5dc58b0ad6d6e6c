// SPDX-License-Identifier: GPL-2.0-or-later
// The output side of the music service: the card's stream, play and stop,
// and the free that stops the output before it lets go of the module it plays.
// It calls down into the loader and the shared state, never the other way.
#include "music/music_output.h"

#include <cmath>
#include <cstring>

#include "music/module_file.h"
#include "music/music.h"
#include "music/music_errors.h"
#include "music/music_state.h"
#include "platform/pc/pc.h"

namespace {

// Amplification 250 leaves the software mix as it is.
constexpr double UNSCALED_AMPLIFICATION = 250.0;

// libopenmpt's interpolation filter lengths: 1 takes the nearest sample
// point, 2 interpolates linearly between two.
constexpr int32_t FILTER_NEAREST = 1;
constexpr int32_t FILTER_LINEAR = 2;

// A mixed sample (1.0 full scale) as the card's converter plays it: `bits`
// significant bits, the rest zero; the mixer's arithmetic shift rounds down.
int16_t cardSample(float mixed, double gain, int bits) {
  double v = static_cast<double>(mixed) * gain;
  if (!(v == v))
    v = 0.0;
  const double levels = static_cast<double>(1 << (bits - 1));
  double q = std::floor(v * levels);
  if (q < -levels)
    q = -levels;
  if (q > levels - 1.0)
    q = levels - 1.0;
  return static_cast<int16_t>(static_cast<int>(q) * (1 << (16 - bits)));
}

void configurePlayer(openmpt_module* player, const CardOutput& output) {
  openmpt_module_set_repeat_count(player, -1); // the song loops, as the trackers played it
  openmpt_module_set_render_param(player, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH,
                                  output.interpolate ? FILTER_LINEAR : FILTER_NEAREST);
}

} // namespace

void pullCardOutput(void* user, int16_t* out, int frames) {
  (void)user;
  std::lock_guard<std::mutex> guard(musicService.lock);
  const CardOutput& output = musicService.output;
  const int channels = output.channels == 2 ? 2 : 1;
  const std::size_t total = static_cast<std::size_t>(frames > 0 ? frames : 0) * channels;
  MusicModule* module = musicService.playing;
  if (!module || !module->player || !musicService.mixBuffer || musicService.mixFrames <= 0 ||
      !output.audible) {
    std::memset(out, 0, total * sizeof(int16_t));
    return;
  }
  const double gain = output.amplified ? musicService.amplification / UNSCALED_AMPLIFICATION : 1.0;
  float* mix = musicService.mixBuffer;
  int done = 0;
  while (done < frames) {
    const int n = frames - done < musicService.mixFrames ? frames - done : musicService.mixFrames;
    const std::size_t got = channels == 2
                                ? openmpt_module_read_interleaved_float_stereo(
                                      module->player, output.rate, static_cast<std::size_t>(n), mix)
                                : openmpt_module_read_float_mono(module->player, output.rate,
                                                                 static_cast<std::size_t>(n), mix);
    int16_t* to = out + static_cast<std::size_t>(done) * channels;
    const std::size_t samples = got * channels;
    for (std::size_t i = 0; i < samples; ++i)
      to[i] = cardSample(mix[i], gain, output.bits);
    if (got < static_cast<std::size_t>(n)) {
      // The song has ended (or could not render): silence for the rest.
      std::memset(to + samples, 0,
                  (total - static_cast<std::size_t>(done) * channels - samples) * sizeof(int16_t));
      return;
    }
    done += n;
  }
}

bool startCardOutput() {
  const CardOutput& output = musicService.output;
  if (!output.audible)
    return true; // "No sound" needs nothing of the host
  return audioOpen(output.rate, output.channels, pullCardOutput, nullptr);
}

void musicSetAmplification(int32_t level) {
  std::lock_guard<std::mutex> guard(musicService.lock);
  musicService.amplification = level < 0 ? 0 : level;
  musicError = MUSIC_OK;
}

void musicPlay(MusicModule* module) {
  if (!module) {
    musicError = MUSIC_ERROR_NO_MODULE;
    return;
  }
  if (!musicService.deviceReady) {
    musicError = MUSIC_ERROR_NO_DEVICE;
    return;
  }
  musicStop();
  // A module that played before starts afresh: its first order, initial
  // speed, tempo and global volume.
  if (module->played || !module->player) {
    int32_t error = MUSIC_OK;
    openmpt_module* fresh = createModulePlayer(module->fileBytes, module->fileSize, error);
    if (!fresh) {
      musicError = error;
      return;
    }
    if (module->player)
      openmpt_module_destroy(module->player);
    module->player = fresh;
  }
  configurePlayer(module->player, musicService.output);
  module->played = true;
  {
    std::lock_guard<std::mutex> guard(musicService.lock);
    musicService.playing = module;
  }
  if (musicService.output.audible)
    audioStart();
  musicError = MUSIC_OK;
}

void musicStop() {
  musicError = MUSIC_OK;
  bool running;
  {
    std::lock_guard<std::mutex> guard(musicService.lock);
    running = musicService.playing != nullptr;
  }
  if (!running)
    return;
  // The host's pull may be running now; once audioStop returns none is.
  if (musicService.output.audible)
    audioStop();
  std::lock_guard<std::mutex> guard(musicService.lock);
  musicService.playing = nullptr;
}

void musicFree(MusicModule* module) {
  musicError = MUSIC_OK;
  if (!module)
    return;
  bool playing;
  {
    std::lock_guard<std::mutex> guard(musicService.lock);
    playing = musicService.playing == module;
  }
  // Freeing what the output still reads would crash it: stop it first.
  if (playing)
    musicStop();
  releaseModule(module);
  musicError = MUSIC_OK;
}

void musicFreeAll() {
  musicStop();
  while (musicService.loaded)
    releaseModule(musicService.loaded);
  musicError = MUSIC_OK;
}
