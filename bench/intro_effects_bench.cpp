// SPDX-License-Identifier: GPL-2.0-or-later
// One ripple frame and one explosion pass at native pace: computing time
// alone, as on a machine where nothing charges for hardware access.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "display/screen.h"
#include "geometry/trig_tables.h"
#include "intro/effects.h"
#include "platform/headless/headless.h"
#include "platform/pc/pc.h"

namespace {

std::unique_ptr<uint8_t[]> patternImage() {
  auto image = std::make_unique<uint8_t[]>(64000);
  for (int i = 0; i < 64000; ++i)
    image[static_cast<size_t>(i)] = static_cast<uint8_t>(1 + (i * 7 + i / 320 * 13) % 255);
  return image;
}

void startNativeMachine() {
  HeadlessOptions options;
  options.pace = Pace::Native;
  options.inheritEnvironment = false;
  startHeadlessHost(options);
  biosSetVideoMode(VIDEO_MODE_GRAPHICS);
  buildTrigTables(1);
}

// Frames at full strength (from frame 80 on), the phase moving as it does.
void rippleFrameBench(benchmark::State& state) {
  startNativeMachine();
  const auto source = patternImage();
  showPicture(source.get());
  int32_t p = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(rippleFrame(100, p, source.get()));
    p = (p + 9) % 256;
  }
  state.SetItemsProcessed(state.iterations() * 4000);
  state.counters["blocks"] = 4000;
}
BENCHMARK(rippleFrameBench)->Unit(benchmark::kMicrosecond);

// A pass over a full screen, refilled before each pass (not timed) so every
// pass moves pixels rather than zeros.
void explodePassBench(benchmark::State& state) {
  startNativeMachine();
  const auto image = patternImage();
  for (auto _ : state) {
    state.PauseTiming();
    showPicture(image.get());
    state.ResumeTiming();
    explodePass();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 200 * 25 * 16);
}
BENCHMARK(explodePassBench)->Unit(benchmark::kMicrosecond);

} // namespace
