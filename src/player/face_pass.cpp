// SPDX-License-Identifier: GPL-2.0-or-later
// The painter's pass: depth keys, far-to-near order, back-face cull, trivial
// rejection, near-plane clip and fill.
#include "player/face_pass.h"

#include <algorithm>

#include "geometry/near_clip.h"
#include "geometry/screen_truncation.h"
#include "geometry/triangle_fill.h"

namespace {

struct ScreenPoint {
  int32_t x;
  int32_t y;
};

ScreenPoint screenPoint(const SceneVertex& v) {
  return ScreenPoint{truncToInt32(v.screenX), truncToInt32(v.screenY)};
}

ScreenPoint clip(const SceneVertex& behind, const SceneVertex& front) {
  ScreenPoint p;
  nearClipEdge(behind, front, p.x, p.y);
  return p;
}

void fill(ScreenPoint a, ScreenPoint b, ScreenPoint c, int32_t colour) {
  fillTriangle(a.x, a.y, b.x, b.y, c.x, c.y, colour);
}

// Descending keys, and an entry never passes one with an equal key: the
// bubble sort's result from the previous frame's order, without its quadratic
// worst case. An order that did not change costs one pass, as with the bubble.
void orderFaces(SceneModel& model) {
  const int32_t* keys = model.depthKeys;
  const auto farther = [keys](int32_t a, int32_t b) { return keys[a] > keys[b]; };
  int32_t* order = model.drawOrder;
  int32_t* end = order + (model.lastFace + 1);
  if (!std::is_sorted(order, end, farther))
    std::stable_sort(order, end, farther);
}

bool clockwise(const SceneVertex& a, const SceneVertex& b, const SceneVertex& c) {
  const double k =
      (static_cast<double>(b.screenX) - a.screenX) * (static_cast<double>(a.screenY) - c.screenY) -
      (static_cast<double>(b.screenY) - a.screenY) * (static_cast<double>(a.screenX) - c.screenX);
  // The product difference truncated toward zero must be negative: -1 or less.
  return k <= -1.0;
}

bool beyondOneEdge(const SceneVertex& a, const SceneVertex& b, const SceneVertex& c) {
  return (a.screenX > 320.0f && b.screenX > 320.0f && c.screenX > 320.0f) ||
         (a.screenX < 0.0f && b.screenX < 0.0f && c.screenX < 0.0f) ||
         (a.screenY > 200.0f && b.screenY > 200.0f && c.screenY > 200.0f) ||
         (a.screenY < 0.0f && b.screenY < 0.0f && c.screenY < 0.0f);
}

} // namespace

void drawFaces(SceneModel& model) {
  for (int32_t j = 0; j <= model.lastFace; ++j) {
    const SceneFace& face = model.faces[j];
    const double sum = static_cast<double>(face.corners[0]->viewZ) + face.corners[1]->viewZ;
    model.depthKeys[j] = truncToInt32(sum + face.corners[2]->viewZ);
  }
  orderFaces(model);

  for (int32_t i = 0; i <= model.lastFace; ++i) {
    const int32_t f = model.drawOrder[i];
    const SceneVertex& a = *model.faces[f].corners[0];
    const SceneVertex& b = *model.faces[f].corners[1];
    const SceneVertex& c = *model.faces[f].corners[2];
    if (!clockwise(a, b, c) || beyondOneEdge(a, b, c)) {
      continue;
    }
    const bool behindA = a.viewZ < NEAR_PLANE_Z;
    const bool behindB = b.viewZ < NEAR_PLANE_Z;
    const bool behindC = c.viewZ < NEAR_PLANE_Z;
    const int32_t colour = f % 6 + 2;
    const ScreenPoint pa = screenPoint(a);
    const ScreenPoint pb = screenPoint(b);
    const ScreenPoint pc = screenPoint(c);
    const int behind = (behindA ? 1 : 0) | (behindB ? 2 : 0) | (behindC ? 4 : 0);
    switch (behind) {
    case 0:
      fill(pa, pb, pc, colour);
      break;
    case 4: { // C
      const ScreenPoint p = clip(c, a);
      const ScreenPoint q = clip(c, b);
      fill(pa, pb, q, colour);
      fill(pa, q, p, colour);
      break;
    }
    case 2: { // B
      const ScreenPoint p = clip(b, a);
      const ScreenPoint q = clip(b, c);
      fill(pa, q, pc, colour);
      fill(p, q, pa, colour);
      break;
    }
    case 1: { // A
      const ScreenPoint p = clip(a, b);
      const ScreenPoint q = clip(a, c);
      fill(p, pb, pc, colour);
      fill(p, pc, q, colour);
      break;
    }
    case 6: { // B and C
      const ScreenPoint p = clip(b, a);
      const ScreenPoint q = clip(c, a);
      fill(pa, p, q, colour);
      break;
    }
    case 5: { // A and C
      const ScreenPoint p = clip(a, b);
      const ScreenPoint q = clip(c, b);
      fill(p, pb, q, colour);
      break;
    }
    case 3: { // A and B
      const ScreenPoint p = clip(a, c);
      const ScreenPoint q = clip(b, c);
      fill(p, q, pc, colour);
      break;
    }
    default: // all three behind: nothing
      break;
    }
  }
}
