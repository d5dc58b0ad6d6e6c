// SPDX-License-Identifier: GPL-2.0-or-later
// The whole show written by zebranium-render --video, as a multiple of real
// time: the shareable .mp4 and the open .webm at 1440x1080, and the lossless
// .mkv at native size. The ending is not held (--hold 0): the multiple is of
// the show's own length. And the peak memory of an ending held 5 s or an
// hour in each container.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// The peak memory of a video at the default size whose ending is held for
// `--hold` seconds (5 or an hour): the hold is written as it goes, so the
// hour's peak is near the 5 s one's (what grows is the container's index).
void BM_HeldEndingPeakMemory(benchmark::State& state, const char* name) {
  const std::string file = (std::filesystem::temp_directory_path() / name).string();
  const std::string program = std::string(ZEBRANIUM_BIN_DIR) + "/zebranium-render";
  const std::string hold = std::to_string(state.range(0));
  long peakKb = 0;
  for (auto _ : state) {
    const pid_t pid = fork();
    if (pid == 0) {
      if (std::freopen("/dev/null", "w", stdout) == nullptr ||
          std::freopen("/dev/null", "w", stderr) == nullptr)
        _exit(127);
      execl(program.c_str(), program.c_str(), "--data", ZEBRANIUM_DATA_DIR, "--keys",
            "enter@0.5,esc@3", "--hold", hold.c_str(), "--video", file.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status)) {
      state.SkipWithError("zebranium-render did not run");
      return;
    }
    peakKb = std::max(peakKb, usage.ru_maxrss);
  }
  state.counters["peak_MB"] = static_cast<double>(peakKb) / 1024;
  state.counters["video_s"] = videoSeconds(file);
  std::filesystem::remove(file);
}
BENCHMARK_CAPTURE(BM_HeldEndingPeakMemory, mp4, "zebranium-held.mp4")
    ->Arg(5)
    ->Arg(3600)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_HeldEndingPeakMemory, webm, "zebranium-held.webm")
    ->Arg(5)
    ->Arg(3600)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_HeldEndingPeakMemory, mkv, "zebranium-held.mkv")
    ->Arg(5)
    ->Arg(3600)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace
