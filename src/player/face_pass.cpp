// The painter's pass: depth keys, far-to-near order, back-face cull, trivial
// rejection, near-plane clip and fill.
#include "player/face_pass.h"

#include <cstring>

#include "geometry/near_clip.h"
#include "geometry/screen_truncation.h"
#include "geometry/triangle_fill.h"

namespace {

constexpr int32_t INSERTION_RUN = 32;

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
// result of the bubble sort that starts from the previous frame's order,
// without its quadratic worst case. A frame whose order did not change costs
// one comparison per face, as one bubble pass would.
void orderFaces(SceneModel& model) {
  const int32_t count = model.lastFace + 1;
  const int32_t* keys = model.depthKeys;
  int32_t* order = model.drawOrder;
  bool ordered = true;
  for (int32_t i = 0; i + 1 < count; ++i) {
    if (keys[order[i]] < keys[order[i + 1]]) {
      ordered = false;
      break;
    }
  }
  if (ordered) {
    return;
  }
  // Short runs by insertion (cheap on the nearly ordered lists of a moving
  // viewer), then stable merges of neighbouring runs.
  for (int32_t start = 0; start < count; start += INSERTION_RUN) {
    const int32_t end = start + INSERTION_RUN < count ? start + INSERTION_RUN : count;
    for (int32_t i = start + 1; i < end; ++i) {
      const int32_t face = order[i];
      const int32_t key = keys[face];
      int32_t j = i;
      for (; j > start && keys[order[j - 1]] < key; --j) {
        order[j] = order[j - 1];
      }
      order[j] = face;
    }
  }
  int32_t* from = order;
  int32_t* to = model.orderScratch;
  for (int32_t width = INSERTION_RUN; width < count; width *= 2) {
    for (int32_t low = 0; low < count; low += 2 * width) {
      const int32_t middle = low + width < count ? low + width : count;
      const int32_t high = middle + width < count ? middle + width : count;
      if (middle >= high || keys[from[middle - 1]] >= keys[from[middle]]) {
        std::memcpy(to + low, from + low, sizeof(int32_t) * static_cast<std::size_t>(high - low));
        continue;
      }
      int32_t i = low;
      int32_t j = middle;
      int32_t out = low;
      while (i < middle && j < high) {
        // Only a strictly greater key overtakes: equal keys keep their order.
        if (keys[from[j]] > keys[from[i]]) {
          to[out++] = from[j++];
        } else {
          to[out++] = from[i++];
        }
      }
      while (i < middle) {
        to[out++] = from[i++];
      }
      while (j < high) {
        to[out++] = from[j++];
      }
    }
    int32_t* swap = from;
    from = to;
    to = swap;
  }
  if (from != order) {
    std::memcpy(order, from, sizeof(int32_t) * static_cast<std::size_t>(count));
  }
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
