// SPDX-License-Identifier: GPL-2.0-or-later
// Running the music service on a fresh headless machine: a device chosen
// with keys, a module played between two stretches of silence.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MusicMachine {
  std::vector<uint8_t> keys;            // dialog keys, half a second apart
  std::vector<std::string> environment; // none: the emulators' default card
  bool audioOutput = true;
};

struct PlayRun {
  std::vector<int16_t> audio; // what the host output captured
  int rate = 0;
  int channels = 0;
  std::size_t playFrame = 0; // frame at musicPlay
  std::size_t stopFrame = 0; // frame at musicStop
};

// Starts the machine, runs musicInit and the dialog; false when the dialog
// left musicError set.
bool startMusicMachine(const MusicMachine& machine);

// After startMusicMachine: loads the module, sets the amplification, waits a
// second, plays for `seconds`, stops, waits a second.
bool playModule(const std::string& path, int32_t amplification, double seconds, PlayRun& run);

// Root mean square of channel-interleaved samples [from, to) in frames.
double rmsOf(const PlayRun& run, std::size_t fromFrame, std::size_t toFrame);
bool allZero(const PlayRun& run, std::size_t fromFrame, std::size_t toFrame);
// Tenths of a second within [from, to) whose level is below `floor`.
int quietTenths(const PlayRun& run, std::size_t fromFrame, std::size_t toFrame, double floor);
