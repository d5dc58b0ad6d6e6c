// SPDX-License-Identifier: GPL-2.0-or-later
// One frame of the scene (vertex pass and face pass), standing still and
// turning, and the triangle fill, each against the plain loops they replace:
// the bubble sort of the draw order and edge walks over every row, one column
// at a time. Both must give the same images; the setup checks that first.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "geometry/scene_loader.h"
#include "geometry/triangle_fill.h"
#include "geometry/trig_tables.h"
#include "player/command_stream.h"
#include "player/face_pass.h"
#include "player/scene_motion.h"
#include "reference/plain_scene_loops.h"
#include "tools/common/scene_file.h"

namespace {

using Image = std::vector<uint8_t>;

// ---- scenes -------------------------------------------------------------------

// A bumpy floor below the eye with a ridge of walls across it, seen from its
// near edge: side x side vertices, up to faceLimit faces (file units).
std::string writeTerrain(int side, int faceLimit, const char* name) {
  // The side seeds the generator, so the fast and the plain benchmark get the same terrain for the
  // same size.
  std::mt19937 random(static_cast<uint32_t>(side));
  std::uniform_real_distribution<float> bump(-3.0f, 3.0f);
  SceneMesh mesh;
  // The field stays 1,280 units wide whatever the side: 48 vertices lie about 26.7 apart, 129
  // about 9.9.
  const float spacing = 1280.0f / static_cast<float>(side);
  for (int row = 0; row < side; ++row) {
    for (int column = 0; column < side; ++column) {
      const float x = (static_cast<float>(column) - static_cast<float>(side) / 2) * spacing;
      const float z = 10.0f + static_cast<float>(row) * spacing;
      // Two rows in 16 rise by 30 units, y growing downwards, so the floor at about 15 becomes a
      // wall top at about -15. Every fifth column rises by only 6 and leaves a notch in the wall.
      const float ridge = (row % 16 < 2) ? -30.0f * ((column % 5) != 0 ? 1.0f : 0.2f) : 0.0f;
      const float y = 15.0f + bump(random) + ridge;
      mesh.vertices.push_back({x, y, z});
    }
  }
  // Two triangles to a grid cell, cut off at the limit: a side of 48 would give 2 * 47 * 47 =
  // 4,418 and stops at 4,000; a side of 129 would give 32,768 and stops at 32,767.
  const size_t faces = static_cast<size_t>(std::min(faceLimit, 2 * (side - 1) * (side - 1)));
  for (int row = 0; row + 1 < side && mesh.faces.size() < faces; ++row) {
    for (int column = 0; column + 1 < side && mesh.faces.size() < faces; ++column) {
      // Vertex numbers must fit 16 signed bits. A side of 129 ends at 16,640; the largest side
      // that fits is 181.
      const auto nearLeft = static_cast<int16_t>(row * side + column);
      const auto farLeft = static_cast<int16_t>(nearLeft + side);
      mesh.faces.push_back({nearLeft, farLeft, static_cast<int16_t>(farLeft + 1)});
      // The limit is tested again inside the cell because it may be odd: at 32,767 the last cell
      // gets one triangle only.
      if (mesh.faces.size() < faces) {
        mesh.faces.push_back(
            {nearLeft, static_cast<int16_t>(farLeft + 1), static_cast<int16_t>(nearLeft + 1)});
      }
    }
  }
  const std::vector<uint8_t> bytes = encodeScene(mesh);
  const std::string path = std::string("/tmp/") + name + ".bi2";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file != nullptr) {
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  return path;
}

// The show's own scene when its file can be opened, otherwise a generated terrain of 4,000 faces.
// The "faces" counter belongs to whichever was drawn, so compare times only between runs on the
// same scene.
std::string contentScene() {
  const std::string data = std::string(ZEBRANIUM_DATA_DIR) + "/level01.bi2";
  if (FILE* file = std::fopen(data.c_str(), "rb")) {
    std::fclose(file);
    return data;
  }
  return writeTerrain(48, 4000, "scene_bench_small");
}

std::string largeScene() {
  return writeTerrain(129, 32767, "scene_bench_large");
}

// ---- frames -------------------------------------------------------------------

struct Run {
  SceneModel model{};
  SceneMotion motion{};
  Image buffer;
  // Frames drawn so far; its parity picks the direction of the next turn, so two runs started
  // alike turn alike.
  int frame = 0;
};

// The buffer starts at zero because whole images are compared later, and no frame clears it:
// pixels no face covers must agree too.
bool startRun(Run& run, const std::string& path) {
  run.buffer.assign(BACK_BUFFER_BYTES, 0);
  return loadScene(run.model, path.c_str(), -20) == 0;
}

// Standing still draws the same frame again; turning alternates one step
// each way, so that every frame re-sorts from the previous frame's order.
void frame(Run& run, bool turning, bool plain) {
  if (turning) {
    applyCommand(run.model, run.motion, run.frame % 2 == 0 ? '4' : '6');
  }
  ++run.frame;
  // drawFaces is given no buffer and draws through this global, so it is set for each frame:
  // sameFrames alternates between two runs with a buffer each.
  backBuffer = run.buffer.data();
  // Both variants share this vertex pass; only the face pass after it differs, so the gap between
  // their times comes from there.
  transformVertices(run.model, run.motion);
  if (plain) {
    plainDrawFaces(run.model, run.buffer.data());
  } else {
    drawFaces(run.model);
  }
}

// Both implementations over the same frames must leave the same images.
bool sameFrames(const std::string& path, bool turning, int frames) {
  Run fast;
  Run plain;
  if (!startRun(fast, path) || !startRun(plain, path)) {
    return false;
  }
  bool same = true;
  for (int i = 0; i < frames && same; ++i) {
    frame(fast, turning, false);
    frame(plain, turning, true);
    // The draw orders are compared as well as the pixels, since faces that do not overlap can swap
    // places unseen, and the next frame sorts from this order. lastFace is the index of the last
    // face, hence the + 1.
    same = fast.buffer == plain.buffer &&
           std::equal(fast.model.drawOrder, fast.model.drawOrder + fast.model.lastFace + 1,
                      plain.model.drawOrder);
  }
  freeScene(fast.model);
  freeScene(plain.model);
  return same;
}

void frames(benchmark::State& state, const std::string& path, bool turning, bool plain) {
  buildTrigTables(1);
  // Six frames, when turning three each way, checked before the timed loop.
  if (!sameFrames(path, turning, 6)) {
    state.SkipWithError("the two face passes drew different frames");
    return;
  }
  // A run loaded afresh, so the timing starts from the file's state and not from the order the
  // check left behind.
  Run run;
  if (!startRun(run, path)) {
    state.SkipWithError(sceneLoadError);
    return;
  }
  for (auto _ : state) {
    frame(run, turning, plain);
    benchmark::DoNotOptimize(run.buffer.data());
  }
  state.counters["faces"] = run.model.lastFace + 1;
  freeScene(run.model);
  // The buffer goes away with the run on return, so the global must not keep pointing into it.
  backBuffer = nullptr;
}

void BM_SceneFrameStill(benchmark::State& state, bool plain) {
  frames(state, contentScene(), false, plain);
}
void BM_SceneFrameTurning(benchmark::State& state, bool plain) {
  frames(state, contentScene(), true, plain);
}
void BM_LargeSceneFrameTurning(benchmark::State& state, bool plain) {
  frames(state, largeScene(), true, plain);
}

// The word after the function only labels the result; the last argument picks the plain loops when
// true.
BENCHMARK_CAPTURE(BM_SceneFrameStill, fast, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SceneFrameStill, plain, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SceneFrameTurning, fast, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SceneFrameTurning, plain, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LargeSceneFrameTurning, fast, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LargeSceneFrameTurning, plain, true)->Unit(benchmark::kMillisecond);

// ---- fills --------------------------------------------------------------------

struct Triangle {
  int32_t x1, y1, x2, y2, x3, y3;
};

std::vector<Triangle> ordinaryTriangles() {
  std::mt19937 random(320);
  // Corners may fall some 40 columns and 30 rows outside the 320x200 screen, so clipping at the
  // edges is part of the work.
  std::uniform_int_distribution<int32_t> column(-40, 360);
  std::uniform_int_distribution<int32_t> row(-30, 230);
  std::vector<Triangle> list;
  for (int i = 0; i < 1000; ++i) {
    // Braces evaluate their values from left to right, so the random numbers reach the corners in
    // a fixed order; the arguments of a function call would not promise that.
    list.push_back(
        {column(random), row(random), column(random), row(random), column(random), row(random)});
  }
  return list;
}

// One corner on the screen, two a million pixels away.
std::vector<Triangle> farTriangles() {
  std::mt19937 random(200);
  std::uniform_int_distribution<int32_t> column(0, 319);
  std::uniform_int_distribution<int32_t> row(0, 199);
  std::uniform_int_distribution<int32_t> far(-1000000, 1000000);
  std::vector<Triangle> list;
  for (int i = 0; i < 16; ++i) {
    // The far corners lie above and below the screen, so the long edge spans 2,000,000 rows, of
    // which 200 are visible. Walking all of them is the plain loop's cost, and 16 triangles are
    // enough to show it.
    list.push_back({column(random), row(random), far(random), -1000000, far(random), 1000000});
  }
  return list;
}

void drawAll(const std::vector<Triangle>& list, bool plain) {
  // Colours run from 2 to 7 and round again, so the seventh triangle has the first one's. None is
  // 0, the cleared buffer's value, so a stray pixel on empty ground shows in the comparison.
  int32_t colour = 2;
  for (const Triangle& t : list) {
    if (plain) {
      plainFill(backBuffer, {t.x1, t.y1}, {t.x2, t.y2}, {t.x3, t.y3}, colour);
    } else {
      // fillTriangle draws through backBuffer, so the caller must have set it.
      fillTriangle(t.x1, t.y1, t.x2, t.y2, t.x3, t.y3, colour);
    }
    colour = colour == 7 ? 2 : colour + 1;
  }
}

void fills(benchmark::State& state, const std::vector<Triangle>& list, bool plain) {
  Image fast(BACK_BUFFER_BYTES, 0);
  Image slow(BACK_BUFFER_BYTES, 0);
  backBuffer = fast.data();
  drawAll(list, false);
  backBuffer = slow.data();
  drawAll(list, true);
  if (fast != slow) {
    state.SkipWithError("the two fills drew different images");
    return;
  }
  // Both variants are timed on this one buffer, which already holds the finished picture; it is
  // not cleared between passes.
  backBuffer = fast.data();
  for (auto _ : state) {
    drawAll(list, plain);
    benchmark::DoNotOptimize(fast.data());
  }
  state.counters["triangles"] = static_cast<double>(list.size());
  backBuffer = nullptr;
}

void BM_FillOrdinary(benchmark::State& state, bool plain) {
  fills(state, ordinaryTriangles(), plain);
}
void BM_FillFarCorners(benchmark::State& state, bool plain) {
  fills(state, farTriangles(), plain);
}

BENCHMARK_CAPTURE(BM_FillOrdinary, fast, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FillOrdinary, plain, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FillFarCorners, fast, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FillFarCorners, plain, true)->Unit(benchmark::kMicrosecond);

} // namespace
