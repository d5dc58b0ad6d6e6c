// SPDX-License-Identifier: GPL-2.0-or-later
// zebranium-picture on the largest PNG it takes, 16384 x 16384 pixels, and on
// 57 bytes that only declare that size; zebranium-picture and
// zebranium-sprites on a photograph-sized JPEG of 8192 x 6144 pixels: the
// time, and the peak memory of the process (its maximum resident set), which
// follows the picture's width and not its area.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Runs a tool once; its peak resident memory in KiB, or -1 when it failed
// to start or did not end with status 0.
long runOnce(const char* program, const std::vector<std::string>& args) {
  const std::string binary = std::string(ZEBRANIUM_BIN_DIR) + "/" + program;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(binary.c_str()));
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) == 127)
    return -1;
  return usage.ru_maxrss;
}

std::string temporary(const char* name) {
  return (std::filesystem::temp_directory_path() / name).string();
}

void measure(benchmark::State& state, const char* program, const std::vector<std::string>& args) {
  long peak = 0;
  for (auto _ : state) {
    const long kib = runOnce(program, args);
    if (kib < 0) {
      state.SkipWithError("the tool did not run");
      return;
    }
    peak = std::max(peak, kib);
  }
  state.counters["peak_rss_KiB"] = static_cast<double>(peak);
}

void convertPicture(benchmark::State& state, const char* fixture) {
  const std::string png = std::string(ZEBRANIUM_SOURCE_DIR) + "/tests/fixtures/picture/" + fixture;
  const std::string out = temporary("picture-bench.dat");
  measure(state, "zebranium-picture", {png, out});
  std::filesystem::remove(out);
}

// A baseline JPEG of 8192 x 6144 pixels, smooth colour bands, written once.
const std::string& photograph() {
  static const std::string path = [] {
    const std::string name = temporary("picture-bench-8192.jpg");
    std::FILE* file = std::fopen(name.c_str(), "wb");
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = 8192;
    info.image_height = 6144;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(8192 * 3);
    for (JDIMENSION y = 0; y < info.image_height; ++y) {
      for (size_t x = 0; x < 8192; ++x) {
        row[x * 3] = static_cast<JSAMPLE>(x / 32);
        row[x * 3 + 1] = static_cast<JSAMPLE>(y / 24);
        row[x * 3 + 2] = static_cast<JSAMPLE>((x + y) / 56);
      }
      JSAMPROW rows[1] = {row.data()};
      jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
    return name;
  }();
  return path;
}

void convertJpeg(benchmark::State& state) {
  const std::string out = temporary("picture-bench-jpeg.dat");
  measure(state, "zebranium-picture", {photograph(), out});
  std::filesystem::remove(out);
}

void makeStagePictures(benchmark::State& state) {
  const std::string five = temporary("picture-bench-5.dat");
  const std::string six = temporary("picture-bench-6.dat");
  measure(state, "zebranium-sprites", {"--big", photograph(), photograph(), five, six});
  std::filesystem::remove(five);
  std::filesystem::remove(six);
}

BENCHMARK_CAPTURE(convertPicture, stripes16384, "stripes-16384-1bit.png")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_CAPTURE(convertPicture, declared16384NoData, "declared-16384-no-data.png")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(convertJpeg)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(makeStagePictures)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
