// Whole frames of the face pass against the plain loops it stands for: the
// bubble sort of the draw order and edge walks over every row, one column at
// a time. The two must leave the same images along a flight through a scene.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/near_clip.h"
#include "geometry/scene_file_bytes.h"
#include "geometry/scene_loader.h"
#include "geometry/screen_truncation.h"
#include "geometry/triangle_fill.h"
#include "geometry/trig_tables.h"
#include "player/command_stream.h"
#include "player/face_pass.h"
#include "player/scene_motion.h"
#include "support/test_machine.h"

namespace {

using Image = std::vector<uint8_t>;

struct PlainWalker {
  int64_t x, step, dx, dy, error;
};

PlainWalker plainWalker(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  PlainWalker w{x0, x1 >= x0 ? 1 : -1, x1 >= x0 ? x1 - x0 : x0 - x1, y1 - y0, 0};
  w.error = w.dx - w.dy;
  return w;
}

void plainStep(PlainWalker& w) {
  while (w.error >= 0) {
    w.x += w.step;
    w.error -= w.dy;
  }
  w.error += w.dx;
}

void plainRow(int64_t y, int64_t xa, int64_t xb, uint8_t colour) {
  xa = std::clamp<int64_t>(xa, 0, 320);
  xb = std::clamp<int64_t>(xb, 0, 320);
  if (y > 0 && y < 200) {
    std::fill(backBuffer + y * 320 + std::min(xa, xb), backBuffer + y * 320 + std::max(xa, xb),
              colour);
  }
}

struct Point {
  int64_t x, y;
};

void plainFill(Point p1, Point p2, Point p3, int32_t colour) {
  if (p2.y < p1.y) {
    std::swap(p1, p2);
  }
  if (p3.y < p1.y) {
    std::swap(p1, p3);
  }
  if (p3.y > p2.y) {
    std::swap(p2, p3);
  }
  const uint8_t value = static_cast<uint8_t>(colour & 0xFF);
  PlainWalker longEdge = plainWalker(p1.x, p1.y, p2.x, p2.y);
  PlainWalker upper = plainWalker(p1.x, p1.y, p3.x, p3.y);
  PlainWalker lower = plainWalker(p3.x, p3.y, p2.x, p2.y);
  for (int64_t y = p1.y; y < p3.y; ++y) {
    plainRow(y, longEdge.x, upper.x, value);
    plainStep(longEdge);
    plainStep(upper);
  }
  for (int64_t y = p3.y; y < p2.y; ++y) {
    plainRow(y, longEdge.x, lower.x, value);
    plainStep(longEdge);
    plainStep(lower);
  }
}

Point point(const SceneVertex& v) {
  return {static_cast<int64_t>(v.screenX), static_cast<int64_t>(v.screenY)};
}

Point clip(const SceneVertex& behind, const SceneVertex& front) {
  const double t = (-100.0 - behind.viewZ) / (static_cast<double>(front.viewZ) - behind.viewZ);
  if (behind.viewZ == front.viewZ) {
    return point(behind);
  }
  return {static_cast<int64_t>(behind.screenX) +
              static_cast<int64_t>(t * (static_cast<double>(front.screenX) - behind.screenX)),
          static_cast<int64_t>(behind.screenY) +
              static_cast<int64_t>(t * (static_cast<double>(front.screenY) - behind.screenY))};
}

void plainDrawFaces(SceneModel& model) {
  for (int32_t j = 0; j <= model.lastFace; ++j) {
    const SceneFace& f = model.faces[j];
    model.depthKeys[j] = static_cast<int32_t>(static_cast<double>(f.corners[0]->viewZ) +
                                              f.corners[1]->viewZ + f.corners[2]->viewZ);
  }
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (int32_t i = 0; i < model.lastFace; ++i) {
      if (model.depthKeys[model.drawOrder[i]] < model.depthKeys[model.drawOrder[i + 1]]) {
        std::swap(model.drawOrder[i], model.drawOrder[i + 1]);
        swapped = true;
      }
    }
  }
  for (int32_t i = 0; i <= model.lastFace; ++i) {
    const int32_t f = model.drawOrder[i];
    const SceneVertex& a = *model.faces[f].corners[0];
    const SceneVertex& b = *model.faces[f].corners[1];
    const SceneVertex& c = *model.faces[f].corners[2];
    const double k =
        (static_cast<double>(b.screenX) - a.screenX) *
            (static_cast<double>(a.screenY) - c.screenY) -
        (static_cast<double>(b.screenY) - a.screenY) * (static_cast<double>(a.screenX) - c.screenX);
    if (static_cast<int64_t>(k) >= 0) {
      continue;
    }
    if ((a.screenX > 320.0f && b.screenX > 320.0f && c.screenX > 320.0f) ||
        (a.screenX < 0.0f && b.screenX < 0.0f && c.screenX < 0.0f) ||
        (a.screenY > 200.0f && b.screenY > 200.0f && c.screenY > 200.0f) ||
        (a.screenY < 0.0f && b.screenY < 0.0f && c.screenY < 0.0f)) {
      continue;
    }
    const int behind =
        (a.viewZ < -100.0f ? 1 : 0) | (b.viewZ < -100.0f ? 2 : 0) | (c.viewZ < -100.0f ? 4 : 0);
    const int32_t colour = f % 6 + 2;
    const Point pa = point(a), pb = point(b), pc = point(c);
    switch (behind) {
    case 0:
      plainFill(pa, pb, pc, colour);
      break;
    case 4:
      plainFill(pa, pb, clip(c, b), colour);
      plainFill(pa, clip(c, b), clip(c, a), colour);
      break;
    case 2:
      plainFill(pa, clip(b, c), pc, colour);
      plainFill(clip(b, a), clip(b, c), pa, colour);
      break;
    case 1:
      plainFill(clip(a, b), pb, pc, colour);
      plainFill(clip(a, b), pc, clip(a, c), colour);
      break;
    case 6:
      plainFill(pa, clip(b, a), clip(c, a), colour);
      break;
    case 5:
      plainFill(clip(a, b), pb, clip(c, b), colour);
      break;
    case 3:
      plainFill(clip(a, c), clip(b, c), pc, colour);
      break;
    default:
      break;
    }
  }
}

// A bumpy floor below the eye with rows of posts standing on it.
std::vector<uint8_t> terrain(int side) {
  std::mt19937 random(31);
  std::uniform_real_distribution<float> bump(-2.0f, 2.0f);
  std::vector<SceneFileVertex> vertices;
  std::vector<SceneFileFace> faces;
  for (int row = 0; row < side; ++row) {
    for (int column = 0; column < side; ++column) {
      const bool post = row % 6 == 3 && column % 4 == 1;
      vertices.push_back({static_cast<float>(column - side / 2) * 12.0f,
                          post ? -25.0f : 8.0f + bump(random),
                          12.0f + static_cast<float>(row) * 12.0f + bump(random)});
    }
  }
  for (int row = 0; row + 1 < side; ++row) {
    for (int column = 0; column + 1 < side; ++column) {
      const int16_t nearLeft = static_cast<int16_t>(row * side + column);
      const int16_t farLeft = static_cast<int16_t>(nearLeft + side);
      faces.push_back({nearLeft, farLeft, static_cast<int16_t>(farLeft + 1)});
      faces.push_back(
          {nearLeft, static_cast<int16_t>(farLeft + 1), static_cast<int16_t>(nearLeft + 1)});
    }
  }
  return sceneFileBytes(vertices, faces);
}

TEST(FrameEquivalence, FlightThroughATerrainDrawsThePlainFrames) {
  buildTrigTables(1);
  TempFolder folder;
  folder.write("terrain.bi2", terrain(24));
  SceneModel fast{};
  SceneModel plain{};
  ASSERT_EQ(loadScene(fast, folder.file("terrain.bi2").c_str(), -20), 0) << sceneLoadError;
  ASSERT_EQ(loadScene(plain, folder.file("terrain.bi2").c_str(), -20), 0) << sceneLoadError;
  Image fastImage(BACK_BUFFER_BYTES, 0);
  Image plainImage(BACK_BUFFER_BYTES, 0);
  SceneMotion fastMotion{};
  SceneMotion plainMotion{};
  const std::string flight = "ssss444ss6666sss5s8ss33sdd1aaseessrr444444ssss";
  size_t paintedFrames = 0;
  for (size_t i = 0; i < flight.size(); ++i) {
    applyCommand(fast, fastMotion, flight[i]);
    applyCommand(plain, plainMotion, flight[i]);
    transformVertices(fast, fastMotion);
    transformVertices(plain, plainMotion);
    backBuffer = fastImage.data();
    drawFaces(fast);
    backBuffer = plainImage.data();
    plainDrawFaces(plain);
    ASSERT_EQ(fastImage, plainImage) << "frame " << i;
    ASSERT_TRUE(std::equal(fast.drawOrder, fast.drawOrder + fast.lastFace + 1, plain.drawOrder))
        << "frame " << i;
    paintedFrames += std::count(fastImage.begin(), fastImage.end(), 0) < 32000 ? 1 : 0;
    fastMotion =
        SceneMotion{0.0f, 0.0f, 0.0f, fastMotion.turnX, fastMotion.turnY, fastMotion.turnZ};
    plainMotion = fastMotion;
  }
  EXPECT_GT(paintedFrames, flight.size() / 2);
  backBuffer = nullptr;
  freeScene(fast);
  freeScene(plain);
}

} // namespace
