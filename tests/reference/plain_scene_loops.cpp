// SPDX-License-Identifier: GPL-2.0-or-later
#include "plain_scene_loops.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

// Draws a model's faces into a 320 by 200 byte image using whole-number edge walks. plainDrawFaces
// gives each face a depth key, sorts the draw order by it, drops faces turned away or off screen,
// cuts the others at the near plane and hands the resulting triangles to plainFill. That sets up
// one walker per edge, fills a row between two walkers and then steps both, so a walker's x is the
// column for the current row. A walker may be stepped only if its dy is above zero. The keys and
// the order are changed in the model itself.
PlainWalker plainWalker(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  PlainWalker w{x0, x1 >= x0 ? 1 : -1, x1 >= x0 ? x1 - x0 : x0 - x1, y1 - y0, 0};
  w.error = w.dx - w.dy;
  return w;
}

// Moves the walker down one row. After n steps x has moved floor(n * dx / dy) columns, so dy steps
// land exactly on the end column: from (0, 0) to (5, 2) the error starts at 3 and x goes 0, 2, 5.
// With dy zero the loop would not end.
void plainStep(PlainWalker& w) {
  while (w.error >= 0) {
    w.x += w.step;
    w.error -= w.dy;
  }
  w.error += w.dx;
}

namespace {

constexpr float PLAIN_NEAR_PLANE_Z = -100.0f;

// The truncation toward zero of the scene's conversions, with the bounds the
// project documents for values no int32 holds: the nearer end of the range,
// and 0 for NaN.
int32_t plainTrunc(double value) {
  // NaN fails both range comparisons below and would reach the cast, which is undefined for it.
  if (std::isnan(value)) {
    return 0;
  }
  const double whole = std::trunc(value);
  if (whole > static_cast<double>(INT32_MAX)) {
    return INT32_MAX;
  }
  if (whole < static_cast<double>(INT32_MIN)) {
    return INT32_MIN;
  }
  return static_cast<int32_t>(whole);
}

// The near clip as written: the base and the step truncated apart and added.
// Both parts are whole numbers in double precision and the sum is taken
// there: it is exact whenever it lies in the int32 range (two parts that
// nearly cancel are within a factor two of each other), and a sum outside
// that range stays outside it, so bounding it then gives the documented ends.
void plainNearClip(const SceneVertex& a, const SceneVertex& b, int32_t& x, int32_t& y) {
  // Equal depths would make the divisor zero, so the first vertex's own point is used.
  if (a.viewZ == b.viewZ) {
    x = plainTrunc(a.screenX);
    y = plainTrunc(a.screenY);
    return;
  }
  const double t = (static_cast<double>(PLAIN_NEAR_PLANE_Z) - a.viewZ) /
                   (static_cast<double>(b.viewZ) - a.viewZ);
  // Going from x 10.9 to 20.2 with t = 0.5, the step 4.65 becomes 4 and the result is 10 + 4 = 14,
  // where truncating the sum would give 15.
  const double stepX = std::trunc(t * (static_cast<double>(b.screenX) - a.screenX));
  const double stepY = std::trunc(t * (static_cast<double>(b.screenY) - a.screenY));
  x = plainTrunc(std::trunc(static_cast<double>(a.screenX)) + stepX);
  y = plainTrunc(std::trunc(static_cast<double>(a.screenY)) + stepY);
}

void plainRow(uint8_t* image, int64_t y, int64_t xa, int64_t xb, uint8_t colour) {
  // 320 is a valid bound because the fill excludes its right end: -5 and 7 fill columns 0 to 6,
  // and equal bounds fill nothing.
  xa = std::clamp<int64_t>(xa, 0, 320);
  xb = std::clamp<int64_t>(xb, 0, 320);
  if (y > 0 && y < 200) {
    std::fill(image + y * 320 + std::min(xa, xb), image + y * 320 + std::max(xa, xb), colour);
  }
}

PlainPoint plainPoint(const SceneVertex& v) {
  return {plainTrunc(v.screenX), plainTrunc(v.screenY)};
}

// The vertex behind the plane must come first. Truncation is relative to the base, so swapping the
// two can move the point by a pixel or more.
PlainPoint plainClip(const SceneVertex& behind, const SceneVertex& front) {
  int32_t x = 0;
  int32_t y = 0;
  plainNearClip(behind, front, x, y);
  return {x, y};
}

} // namespace

void plainFill(uint8_t* image, PlainPoint p1, PlainPoint p2, PlainPoint p3, int32_t colour) {
  // The three swaps leave p1 at the top, p2 at the bottom and p3 between them. The edge from p1 to
  // p2 therefore spans both loops below, while the other side changes edge at p3.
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
  // Each loop leaves out its last row, so row p3.y is drawn once, by the second loop, and row p2.y
  // is not drawn. A flat edge gets no rows and its walker is never stepped.
  for (int64_t y = p1.y; y < p3.y; ++y) {
    plainRow(image, y, longEdge.x, upper.x, value);
    plainStep(longEdge);
    plainStep(upper);
  }
  for (int64_t y = p3.y; y < p2.y; ++y) {
    plainRow(image, y, longEdge.x, lower.x, value);
    plainStep(longEdge);
    plainStep(lower);
  }
}

void plainDrawFaces(SceneModel& model, uint8_t* image) {
  // lastFace is an index, not a count: -1 means no faces.
  for (int32_t j = 0; j <= model.lastFace; ++j) {
    const SceneFace& f = model.faces[j];
    model.depthKeys[j] = plainTrunc(static_cast<double>(f.corners[0]->viewZ) + f.corners[1]->viewZ +
                                    f.corners[2]->viewZ);
  }
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (int32_t i = 0; i < model.lastFace; ++i) {
      // Puts the largest key first. The strict comparison keeps faces with equal keys in their
      // previous order, and it lets the sort end, since equal neighbours would otherwise swap
      // forever.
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
    // Corners (0, 0), (10, 0), (0, 10) give -100 and are drawn; the reverse winding gives 100 and
    // is skipped. Values between -1 and 0 truncate to zero and are skipped, as is NaN.
    if (!(std::trunc(k) < 0.0)) {
      continue;
    }
    if ((a.screenX > 320.0f && b.screenX > 320.0f && c.screenX > 320.0f) ||
        (a.screenX < 0.0f && b.screenX < 0.0f && c.screenX < 0.0f) ||
        (a.screenY > 200.0f && b.screenY > 200.0f && c.screenY > 200.0f) ||
        (a.screenY < 0.0f && b.screenY < 0.0f && c.screenY < 0.0f)) {
      continue;
    }
    // A corner exactly on the plane counts as in front, so a clipped edge never has equal depths
    // at its ends.
    const bool ba = a.viewZ < PLAIN_NEAR_PLANE_Z;
    const bool bb = b.viewZ < PLAIN_NEAR_PLANE_Z;
    const bool bc = c.viewZ < PLAIN_NEAR_PLANE_Z;
    // Taken from the face number, not its place in the order, so sorting doesn't change a face's
    // colour. Faces 0 to 5 get 2 to 7, and face 6 gets 2 again.
    const int32_t colour = f % 6 + 2;
    const PlainPoint pa = plainPoint(a), pb = plainPoint(b), pc = plainPoint(c);
    if (!ba && !bb && !bc) {
      plainFill(image, pa, pb, pc, colour);
    } else if (!ba && !bb && bc) {
      // One corner behind leaves a four-sided shape, drawn as two triangles sharing a diagonal.
      // Two corners behind leave a single triangle, and with all three behind no branch applies.
      const PlainPoint p = plainClip(c, a), q = plainClip(c, b);
      plainFill(image, pa, pb, q, colour);
      plainFill(image, pa, q, p, colour);
    } else if (!ba && bb && !bc) {
      const PlainPoint p = plainClip(b, a), q = plainClip(b, c);
      plainFill(image, pa, q, pc, colour);
      plainFill(image, p, q, pa, colour);
    } else if (ba && !bb && !bc) {
      const PlainPoint p = plainClip(a, b), q = plainClip(a, c);
      plainFill(image, p, pb, pc, colour);
      plainFill(image, p, pc, q, colour);
    } else if (!ba && bb && bc) {
      const PlainPoint p = plainClip(b, a), q = plainClip(c, a);
      plainFill(image, pa, p, q, colour);
    } else if (ba && !bb && bc) {
      const PlainPoint p = plainClip(a, b), q = plainClip(c, b);
      plainFill(image, p, pb, q, colour);
    } else if (ba && bb && !bc) {
      const PlainPoint p = plainClip(a, c), q = plainClip(b, c);
      plainFill(image, p, q, pc, colour);
    }
  }
}
