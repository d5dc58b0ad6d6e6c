// SPDX-License-Identifier: GPL-2.0-or-later
// The whole show written by zebranium-render --video, as a multiple of real
// time: the shareable .mp4 and the open .webm at 1440x1080, and the lossless
// .mkv at native size. The ending is not held (--hold 0): the multiple is of
// the show's own length.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const char* const SB16_KEYS = "enter@0.5,enter@1,enter@1.5,enter@2,enter@2.5,enter@3";

// The file's length in seconds, read by ffprobe.
double videoSeconds(const std::string& file) {
  const std::string command =
      "ffprobe -v error -show_entries format=duration -of csv=p=0 '" + file + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return 0;
  double seconds = 0;
  if (std::fscanf(pipe, "%lf", &seconds) != 1)
    seconds = 0;
  pclose(pipe);
  return seconds;
}

void writeTheShow(benchmark::State& state, const char* name, const char* size) {
  const std::string file = (std::filesystem::temp_directory_path() / name).string();
  const std::string command = std::string("cd '") + ZEBRANIUM_DATA_DIR + "' && '" +
                              ZEBRANIUM_BIN_DIR + "/zebranium-render' --keys " + SB16_KEYS +
                              " --hold 0 --video '" + file + "' --video-size " + size +
                              " > /dev/null";
  double wall = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (status != 0) {
      state.SkipWithError("zebranium-render failed");
      return;
    }
  }
  const double seconds = videoSeconds(file);
  state.counters["video_s"] = seconds;
  state.counters["x_real_time"] =
      wall > 0 ? seconds * static_cast<double>(state.iterations()) / wall : 0;
  std::filesystem::remove(file);
}

void BM_WholeShowMp4At1440x1080(benchmark::State& state) {
  writeTheShow(state, "zebranium-bench.mp4", "1440x1080");
}
void BM_WholeShowWebmAt1440x1080(benchmark::State& state) {
  writeTheShow(state, "zebranium-bench.webm", "1440x1080");
}
void BM_WholeShowMkvNative(benchmark::State& state) {
  writeTheShow(state, "zebranium-bench.mkv", "native");
}
BENCHMARK(BM_WholeShowMp4At1440x1080)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_WholeShowWebmAt1440x1080)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_WholeShowMkvNative)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
