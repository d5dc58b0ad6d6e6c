// SPDX-License-Identifier: GPL-2.0-or-later
// zebranium-scene on the models that once took minutes: one triangle
// repeated 60,000 and 200,000 times; faces of 32,769 corners (a circle as a
// model file holds it, to five places, so not quite convex), ten with
// corners of their own, ten and 226 round the same corners; and a terrain of
// 2,000,000 triangles near the model file's limit. Each is converted whole,
// as a user runs it, and its exit status shown; ZEBRANIUM_BENCH_BIN_DIR measures the tool of
// another build.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

constexpr double PI = 3.14159265358979323846;

std::string temporary(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("scene-bench-" + name)).string();
}

// Written once per run of the benchmark.
std::string model(const std::string& name, void (*write)(std::ofstream&, long), long size) {
  static std::map<std::string, std::string> made;
  const std::string key = name + std::to_string(size);
  if (auto it = made.find(key); it != made.end())
    return it->second;
  const std::string path = temporary(key + ".obj");
  std::ofstream out(path, std::ios::binary);
  write(out, size);
  return made[key] = path;
}

void repeatedTriangle(std::ofstream& out, long count) {
  out << "v 0 0 -10\nv 1 0 -10\nv 0 1 -10\n";
  for (long i = 0; i < count; ++i)
    out << "f 1 2 3\n";
}

constexpr int CORNERS = 32769;

void circle(std::ofstream& out, double z) {
  char line[64];
  for (int i = 0; i < CORNERS; ++i) {
    const double angle = 2 * PI * i / CORNERS;
    std::snprintf(line, sizeof line, "v %.5f %.5f %g\n", 3 * std::cos(angle), 3 * std::sin(angle),
                  z);
    out << line;
  }
}

// Each face a circle of its own.
void largestFaces(std::ofstream& out, long faces) {
  for (long k = 0; k < faces; ++k)
    circle(out, -20.0 - static_cast<double>(k));
  for (long k = 0; k < faces; ++k) {
    out << 'f';
    for (long i = 1; i <= CORNERS; ++i)
      out << ' ' << k * CORNERS + i;
    out << '\n';
  }
}

// As many faces as the model file holds: one circle, each face starting at
// another of its corners.
void largestFacesShared(std::ofstream& out, long faces) {
  circle(out, -20);
  for (long k = 0; k < faces; ++k) {
    out << 'f';
    for (long i = 0; i < CORNERS; ++i)
      out << ' ' << (i + k * 145) % CORNERS + 1;
    out << '\n';
  }
}

void terrain(std::ofstream& out, long triangles) {
  const long n = std::lround(std::sqrt(static_cast<double>(triangles) / 2));
  char line[64];
  for (long y = 0; y <= n; ++y)
    for (long x = 0; x <= n; ++x) {
      std::snprintf(line, sizeof line, "v %ld %.2f %ld\n", x - n / 2,
                    20 * std::sin(static_cast<double>(x) / 37) *
                        std::cos(static_cast<double>(y) / 29),
                    -y - 10);
      out << line;
    }
  for (long y = 0; y < n; ++y)
    for (long x = 0; x < n; ++x) {
      const long a = y * (n + 1) + x + 1;
      out << "f " << a << ' ' << a + n + 1 << ' ' << a + n + 2 << ' ' << a + 1 << '\n';
    }
}

// The tool's exit status, or -1 when it could not be run.
int convert(const std::string& obj) {
  const char* other = std::getenv("ZEBRANIUM_BENCH_BIN_DIR");
  const std::string binary =
      std::string(other && *other ? other : ZEBRANIUM_BIN_DIR) + "/zebranium-scene";
  const std::string out = temporary("out.bi2");
  const pid_t pid = fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    execl(binary.c_str(), binary.c_str(), obj.c_str(), out.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
    return -1;
  return WEXITSTATUS(status);
}

// A refusal in time counts as an outcome: its status is shown beside it.
void measure(benchmark::State& state, const std::string& obj) {
  int status = 0;
  for (auto _ : state) {
    status = convert(obj);
    if (status < 0 || status == 127) {
      state.SkipWithError("zebranium-scene could not be run");
      return;
    }
  }
  state.counters["status"] = status;
}

void BM_RepeatedTriangle(benchmark::State& state) {
  measure(state, model("repeated", repeatedTriangle, state.range(0)));
}
void BM_LargestFaces(benchmark::State& state) {
  measure(state, model("faces", largestFaces, state.range(0)));
}
void BM_LargestFacesShared(benchmark::State& state) {
  measure(state, model("shared-faces", largestFacesShared, state.range(0)));
}
void BM_Terrain(benchmark::State& state) {
  measure(state, model("terrain", terrain, state.range(0)));
}

} // namespace

BENCHMARK(BM_RepeatedTriangle)->Arg(60000)->Arg(200000)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_LargestFaces)->Arg(10)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_LargestFacesShared)->Arg(10)->Arg(226)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_Terrain)->Arg(2000000)->Unit(benchmark::kSecond)->Iterations(1);
