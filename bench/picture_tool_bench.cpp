// SPDX-License-Identifier: GPL-2.0-or-later
// zebranium-picture on the largest PNG it takes, 16384 x 16384 pixels, and on
// 57 bytes that only declare that size: the time, and the peak memory of the
// process (its maximum resident set), which follows the picture's width and
// not its area.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

// Runs the tool once; its peak resident memory in KiB, or -1 when it failed
// to start.
long convertOnce(const std::string& png, const std::string& out) {
  const std::string binary = std::string(ZEBRANIUM_BIN_DIR) + "/zebranium-picture";
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execl(binary.c_str(), binary.c_str(), png.c_str(), out.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) == 127)
    return -1;
  return usage.ru_maxrss;
}

void convertPicture(benchmark::State& state, const char* fixture) {
  const std::string png = std::string(ZEBRANIUM_SOURCE_DIR) + "/tests/fixtures/picture/" + fixture;
  const std::string out = (std::filesystem::temp_directory_path() / "picture-bench.dat").string();
  long peak = 0;
  for (auto _ : state) {
    const long kib = convertOnce(png, out);
    if (kib < 0) {
      state.SkipWithError("zebranium-picture did not run");
      return;
    }
    peak = std::max(peak, kib);
  }
  state.counters["peak_rss_KiB"] = static_cast<double>(peak);
  std::filesystem::remove(out);
}

BENCHMARK_CAPTURE(convertPicture, stripes16384, "stripes-16384-1bit.png")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_CAPTURE(convertPicture, declared16384NoData, "declared-16384-no-data.png")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
