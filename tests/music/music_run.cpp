// SPDX-License-Identifier: GPL-2.0-or-later
#include "music/music_run.h"

#include <cmath>

#include "music/music.h"
#include "platform/pc/pc.h"
#include "support/test_machine.h"

// Boots a headless machine, steers the sound setup dialog with timed keys, then records one module
// with a second of waiting on either side. startMusicMachine has to run before playModule, which
// plays on the card the dialog chose. The capture lands in a PlayRun, and the level checks read it
// by frame number, multiplying by the channel count to reach the interleaved samples.
bool startMusicMachine(const MusicMachine& machine) {
  HeadlessOptions options;
  options.pace = Pace::Native;
  options.inheritEnvironment = false;
  options.environment = machine.environment;
  options.audioOutput = machine.audioOutput;
  for (std::size_t i = 0; i < machine.keys.size(); ++i)
    options.keys.push_back(keyAt(machine.keys[i], 0.5 + 0.5 * static_cast<double>(i)));
  startTestMachine(options);
  musicInit(processEnvironment());
  musicSetupDialog();
  return musicError == 0;
}

bool playModule(const std::string& path, int32_t amplification, double seconds, PlayRun& run) {
  const uint64_t opened = clockNowUs();
  MusicModule* module = musicLoad(path.c_str());
  if (!module)
    return false;
  musicSetAmplification(amplification);
  clockDelayMs(1000);
  const uint64_t played = clockNowUs();
  musicPlay(module);
  const bool ok = musicError == 0;
  clockDelayMs(static_cast<int32_t>(seconds * 1000));
  const uint64_t stopped = clockNowUs();
  musicStop();
  clockDelayMs(1000);
  musicFree(module);
  run.audio = headlessAudio();
  run.rate = headlessAudioRate();
  run.channels = headlessAudioChannels();
  // Both marks turn microseconds since `opened`, read before the load, into frames. The 64-bit
  // product comes before the division: 1,000,000 us at 44100 Hz gives frame 44100.
  run.playFrame =
      static_cast<std::size_t>((played - opened) * static_cast<uint64_t>(run.rate) / 1000000);
  run.stopFrame =
      static_cast<std::size_t>((stopped - opened) * static_cast<uint64_t>(run.rate) / 1000000);
  return ok;
}

double rmsOf(const PlayRun& run, std::size_t fromFrame, std::size_t toFrame) {
  const std::size_t from = fromFrame * static_cast<std::size_t>(run.channels);
  std::size_t to = toFrame * static_cast<std::size_t>(run.channels);
  // An end past the capture is cut to its length. An empty range then counts as level 0.0, which
  // keeps the division below from meeting zero.
  if (to > run.audio.size())
    to = run.audio.size();
  if (to <= from)
    return 0.0;
  double sum = 0.0;
  for (std::size_t i = from; i < to; ++i)
    sum += static_cast<double>(run.audio[i]) * run.audio[i];
  return std::sqrt(sum / static_cast<double>(to - from));
}

bool allZero(const PlayRun& run, std::size_t fromFrame, std::size_t toFrame) {
  const std::size_t from = fromFrame * static_cast<std::size_t>(run.channels);
  std::size_t to = toFrame * static_cast<std::size_t>(run.channels);
  if (to > run.audio.size())
    to = run.audio.size();
  for (std::size_t i = from; i < to; ++i) {
    if (run.audio[i] != 0)
      return false;
  }
  return true;
}

int quietTenths(const PlayRun& run, std::size_t fromFrame, std::size_t toFrame, double floor) {
  const std::size_t tenth = static_cast<std::size_t>(run.rate / 10);
  int quiet = 0;
  // Only whole tenths count; a shorter rest at the end is left out. At 44100 Hz a step is 4410
  // frames.
  for (std::size_t at = fromFrame; at + tenth <= toFrame; at += tenth)
    quiet += rmsOf(run, at, at + tenth) < floor;
  return quiet;
}
