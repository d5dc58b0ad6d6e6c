// SPDX-License-Identifier: GPL-2.0-or-later
// zebranium-fly's replay of the show's own flight over its scene: every frame
// drawn into the back buffer, no tick waited. Counters give the replayed
// ticks per second of real time (at the show's pace they are 16.7) and the
// virtual time the replay took, which must be none.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/pc/pc.h"
#include "tools/common/whole_file.h"
#include "tools/fly/flight_session.h"

namespace {

void replayTheShowsFlight(benchmark::State& state) {
  const std::string data = ZEBRANIUM_DATA_DIR;
  FlightSetup setup;
  setup.scenePath = data + "/level01.bi2";
  setup.palette = scenePalette(data + "/title5.dat");
  std::string error;
  if (!readWholeFile(data + "/keys.dat", COMMAND_FILE_LIMIT, setup.replay, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  uint64_t replayUs = 0;
  setup.onStatus = [&replayUs](const FlightStatus& status) {
    if (status.waiting)
      replayUs = clockNowUs();
  };
  size_t ticks = 0;
  double seconds = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    HeadlessOptions machine;
    machine.pace = Pace::Native;
    machine.inheritEnvironment = false;
    machine.audioOutput = false;
    ScriptedKey escape;
    escape.scanCode = SCAN_ESCAPE;
    escape.atUs = 1000; // the second tick after the replay
    machine.keys.push_back(escape);
    startHeadlessHost(machine);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    FlightResult result;
    if (!flyScene(setup, result, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ticks += result.replayed;
  }
  state.counters["ticks_per_s"] = seconds > 0 ? static_cast<double>(ticks) / seconds : 0.0;
  state.counters["virtual_ms"] = static_cast<double>(replayUs) / 1000.0;
}
BENCHMARK(replayTheShowsFlight)->Unit(benchmark::kMillisecond);

} // namespace
