// SPDX-License-Identifier: GPL-2.0-or-later
// Scheduling a long --keys list on the headless host and playing it through.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/headless/headless.h"
#include "platform/pc/pc.h"

namespace {

void BM_TwelveThousandScriptedKeys(benchmark::State& state) {
  HeadlessOptions options;
  options.pace = Pace::Native;
  options.inheritEnvironment = false;
  for (int i = 0; i < state.range(0); ++i) {
    ScriptedKey key;
    key.scanCode = static_cast<uint8_t>(0x10 + i % 26);
    key.atUs = static_cast<uint64_t>(i) * 10000;
    options.keys.push_back(key);
  }
  for (auto _ : state) {
    startHeadlessHost(options);
    clockDelayMs(static_cast<int32_t>(state.range(0) * 10 + 200));
    while (keyboardPoll() >= 0) {
    }
  }
}
BENCHMARK(BM_TwelveThousandScriptedKeys)->Arg(12000)->Unit(benchmark::kMillisecond);

} // namespace
