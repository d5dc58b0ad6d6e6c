// SPDX-License-Identifier: GPL-2.0-or-later
// zebranium-scene on the models that once took minutes: one triangle
// repeated 60,000 and 200,000 times; faces of 32,769 corners (a circle as a
// model file holds it, to five places, so not quite convex), ten with
// corners of their own, ten and 226 round the same corners; and a terrain of
// 2,000,000 triangles near the model file's limit. And models whose
// simplified meshes cut into hundreds of thousands of the pieces the show
// draws whole: slivers of one face to a corner far off (the model fuzzing
// found), a ground vast against the pieces, large triangles thrown about. Each is converted whole,
// as a user runs it, and its exit status shown; ZEBRANIUM_BENCH_BIN_DIR measures the tool of
// another build.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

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

void vastGround(std::ofstream& out, long) {
  out << "v -300 -2 -10\nv 300 -2 -10\nv 300 -2 -610\nv -300 -2 -610\nf 1 2 3 4\n";
}

// Triangles up to 240 units a side over a field 6,000 wide.
void thrown(std::ofstream& out, long triangles) {
  uint32_t state = 12345;
  auto next = [&state](double range) {
    state = state * 1664525u + 1013904223u;
    return (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * range;
  };
  char line[96];
  for (long k = 0; k < triangles; ++k) {
    const double x = next(6000), y = next(600), z = next(6000) - 3010;
    for (int c = 0; c < 3; ++c) {
      std::snprintf(line, sizeof line, "v %.3f %.3f %.3f\n", x + next(240), y + next(240),
                    z + next(240));
      out << line;
    }
  }
  for (long k = 0; k < triangles; ++k)
    out << "f " << 3 * k + 1 << ' ' << 3 * k + 2 << ' ' << 3 * k + 3 << '\n';
}

// The tool's exit status, or -1 when it could not be run.
int convert(const std::string& obj, const std::vector<std::string>& options = {}) {
  const char* other = std::getenv("ZEBRANIUM_BENCH_BIN_DIR");
  const std::string binary =
      std::string(other && *other ? other : ZEBRANIUM_BIN_DIR) + "/zebranium-scene";
  const std::string out = temporary("out.bi2");
  const pid_t pid = fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const std::string& option : options)
      argv.push_back(const_cast<char*>(option.c_str()));
    argv.push_back(const_cast<char*>(obj.c_str()));
    argv.push_back(const_cast<char*>(out.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
    return -1;
  return WEXITSTATUS(status);
}

// A refusal in time counts as an outcome: its status is shown beside it.
void measure(benchmark::State& state, const std::string& obj,
             const std::vector<std::string>& options = {}) {
  int status = 0;
  for (auto _ : state) {
    status = convert(obj, options);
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
// As fuzzing found it: its last byte picked the winding and the heading.
void BM_SliversToAFarCornerAsFound(benchmark::State& state) {
  measure(state, ZEBRANIUM_SOURCE_DIR "/tests/fixtures/model/slivers-to-a-far-corner.obj",
          {"--flip-winding", "--heading", "37"});
}
// Refused once the cutting's work is spent (scale 30: 18,000 units a side).
void BM_VastGround(benchmark::State& state) {
  measure(state, model("vast-ground", vastGround, 0), {"--scale", std::to_string(state.range(0))});
}
void BM_ThrownTriangles(benchmark::State& state) {
  measure(state, model("thrown", thrown, state.range(0)));
}

} // namespace

BENCHMARK(BM_RepeatedTriangle)->Arg(60000)->Arg(200000)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_LargestFaces)->Arg(10)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_LargestFacesShared)->Arg(10)->Arg(226)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_Terrain)->Arg(2000000)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_SliversToAFarCornerAsFound)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_VastGround)->Arg(5)->Arg(30)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_ThrownTriangles)->Arg(300000)->Unit(benchmark::kSecond)->Iterations(1);
