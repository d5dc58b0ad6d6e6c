// SPDX-License-Identifier: GPL-2.0-or-later
// What a picture costs the window in each look: one frame of the 320x200
// screen (and of the 720x400 text screen) enlarged into 1440x1080 (the 4:3
// picture of a 1080p screen) and 960x720 (the window on one).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/viewer/picture_scaler.h"
#include "platform/viewer/screen_picture.h"
#include "reference/scattered_picture.h"

namespace {

void drawLook(benchmark::State& state) {
  const auto look = static_cast<PictureLook>(state.range(0));
  const int width = static_cast<int>(state.range(1));
  const int height = width * 3 / 4;
  const ScreenPicture picture =
      state.range(2) ? scatteredPicture(720, 400, 16) : scatteredPicture(320, 200, 256);
  std::vector<uint32_t> out(static_cast<size_t>(width) * height);
  PictureScaler scaler;
  scaler.setLook(look);
  for (auto _ : state) {
    scaler.draw(picture, out.data(), width, width, height);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(std::string(pictureLookName(look)) + (state.range(2) ? " text" : " 320x200"));
  state.SetItemsProcessed(state.iterations() * width * height);
}

} // namespace

BENCHMARK(drawLook)
    ->ArgsProduct({{0, 1, 2}, {1440, 960}, {0, 1}})
    ->ArgNames({"look", "width", "text"})
    ->Unit(benchmark::kMicrosecond);
