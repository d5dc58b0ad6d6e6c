// SPDX-License-Identifier: GPL-2.0-or-later
// What one pull of the card output costs: 1024 frames of the show's module
// rendered and converted for a card. Real time allows 23 ms at 44100 Hz.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "music/music.h"
#include "music/music_output.h"
#include "platform/headless/headless.h"
#include "platform/pc/pc.h"

namespace {

// Starts a machine whose dialog takes `keys` and plays the module.
MusicModule* startPlaying(const std::vector<uint8_t>& keys) {
  HeadlessOptions options;
  options.pace = Pace::Native;
  options.inheritEnvironment = false;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    ScriptedKey key;
    key.scanCode = keys[i];
    // Counted from one, so the first key falls at 100 ms and not at time zero, and each next one
    // 100 ms later: six keys run from 100 to 600 ms.
    key.atUs = 100000 * (i + 1);
    options.keys.push_back(key);
  }
  // The keys are part of the host's options, so the host has to start before the dialog that takes
  // them.
  startHeadlessHost(options);
  musicInit(processEnvironment());
  musicSetupDialog();
  // A null module goes back to the caller unplayed; pullFor turns it into a skipped benchmark.
  MusicModule* module = musicLoad((std::string(ZEBRANIUM_DATA_DIR) + "/demo.s3m").c_str());
  if (module)
    musicPlay(module);
  return module;
}

void pullFor(benchmark::State& state, const std::vector<uint8_t>& keys) {
  MusicModule* module = startPlaying(keys);
  if (!module) {
    state.SkipWithError("demo.s3m is not in the data folder");
    return;
  }
  // Room for two samples a frame, 2048 in all; the mono setup pulls into the same size.
  std::vector<int16_t> out(1024 * 2);
  for (auto _ : state) {
    pullCardOutput(nullptr, out.data(), 1024);
    benchmark::DoNotOptimize(out.data());
  }
  // Items are frames, so the reported items per second compare directly with a card's sample rate.
  state.SetItemsProcessed(state.iterations() * 1024);
  // pullFor owns the module: playing stops before the memory it plays from is freed.
  musicStop();
  musicFree(module);
}

void soundBlaster16(benchmark::State& state) {
  pullFor(state, {SCAN_ENTER, SCAN_ENTER, SCAN_ENTER, SCAN_ENTER, SCAN_ENTER, SCAN_ENTER});
}
void soundBlaster10Mono(benchmark::State& state) {
  pullFor(state, {SCAN_UP, SCAN_UP, SCAN_UP, SCAN_UP, SCAN_ENTER, SCAN_ENTER, SCAN_ENTER,
                  SCAN_ENTER, SCAN_ENTER, SCAN_PAGE_UP, SCAN_ENTER});
}
void ultraSound(benchmark::State& state) {
  pullFor(state, {SCAN_UP, SCAN_UP, SCAN_UP, SCAN_UP, SCAN_UP, SCAN_ENTER, SCAN_ENTER, SCAN_ENTER,
                  SCAN_ENTER});
}

} // namespace

BENCHMARK(soundBlaster16)->Unit(benchmark::kMicrosecond);
BENCHMARK(soundBlaster10Mono)->Unit(benchmark::kMicrosecond);
BENCHMARK(ultraSound)->Unit(benchmark::kMicrosecond);
