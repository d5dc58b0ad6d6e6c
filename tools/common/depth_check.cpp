// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/common/depth_check.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "geometry/near_clip.h"
#include "geometry/scene_loader.h"
#include "geometry/screen_truncation.h"
#include "geometry/triangle_fill.h"
#include "player/command_stream.h"
#include "player/face_pass.h"
#include "player/scene_motion.h"

namespace {

// Replays a flight over a scene and measures where painting the faces in draw order differs from
// letting the nearest face win each pixel. For every drawn frame checkPaintersOrder runs the
// vertex pass, lets drawFaces paint into a private buffer, then gives the same faces in the same
// order to Frame, which records both the last painter and the nearest face of each pixel. The two
// images are compared by colour, and countPatchPixels drops the thin seams. depthCheckPanels is
// separate and turns one such frame into a picture.
constexpr int WIDTH = 320;
constexpr int HEIGHT = 200;
constexpr int PIXELS = WIDTH * HEIGHT;
constexpr int32_t NO_FACE = -1;

struct Point {
  int32_t x;
  int32_t y;
};

// The plane of a face in view coordinates, and its depth along the line of
// points that the vertex pass projects onto one pixel: x = a (320 + z),
// y = b (200 + z), with a and b fixed by the pixel's centre.
struct Plane {
  // Points on the plane satisfy nx x + ny y + nz z = d.
  double nx, ny, nz, d;

  // Putting the line's x and y into the plane equation leaves one unknown, z = offset / along. For
  // a plane facing the viewer at z 50, with normal (0, 0, 1) and d 50, along is 1 and the result
  // is 50 at every pixel.
  double depthAt(double a, double b) const {
    const double along = a * nx + b * ny + nz;
    const double offset = d - a * FOCAL_X * nx - b * FOCAL_Y * ny;
    // The line runs beside the plane, or the face has no area. Infinity never passes the strict
    // test in span, so the face is painted there but cannot be the nearest.
    if (std::fabs(along) < 1e-12)
      return std::numeric_limits<double>::infinity();
    return offset / along;
  }
};

Plane planeOf(const SceneFace& face) {
  const SceneVertex& a = *face.corners[0];
  const SceneVertex& b = *face.corners[1];
  const SceneVertex& c = *face.corners[2];
  const double ux = double{b.x} - a.x, uy = double{b.y} - a.y, uz = double{b.z} - a.z;
  const double vx = double{c.x} - a.x, vy = double{c.y} - a.y, vz = double{c.z} - a.z;
  // The cross product of two edges, left unscaled: depthAt divides one term by another, so the
  // normal's length cancels out.
  Plane p{uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx, 0};
  p.d = p.nx * a.x + p.ny * a.y + p.nz * a.z;
  return p;
}

// Both renderings of one frame, triangle by triangle in the stage's order.
struct Frame {
  std::vector<int32_t> painted = std::vector<int32_t>(PIXELS, NO_FACE);
  std::vector<int32_t> nearest = std::vector<int32_t>(PIXELS, NO_FACE);
  std::vector<double> depth = std::vector<double>(PIXELS);

  void clear() {
    std::fill(painted.begin(), painted.end(), NO_FACE);
    std::fill(nearest.begin(), nearest.end(), NO_FACE);
    std::fill(depth.begin(), depth.end(), std::numeric_limits<double>::infinity());
  }

  void span(int64_t y, int64_t xa, int64_t xb, int32_t face, const Plane& plane) {
    // The ends may come in either order and the right one is left out: 10 and 14 fill pixels 10 to
    // 13, equal ends fill none. Only x is clamped, so the caller must keep y on the screen.
    const int64_t left = std::clamp<int64_t>(std::min(xa, xb), 0, WIDTH);
    const int64_t right = std::clamp<int64_t>(std::max(xa, xb), 0, WIDTH);
    const double b = (static_cast<double>(y) + 0.5 - SCREEN_CENTRE_Y) / FOCAL_Y;
    for (int64_t x = left; x < right; ++x) {
      const auto at = static_cast<size_t>(y * WIDTH + x);
      painted[at] = face;
      const double a = (static_cast<double>(x) + 0.5 - SCREEN_CENTRE_X) / FOCAL_X;
      const double z = plane.depthAt(a, b);
      // At equal depth the face drawn first stays the nearest.
      if (z < depth[at]) {
        depth[at] = z;
        nearest[at] = face;
      }
    }
  }

  // The rows fillTriangle writes, walked with the fill's own edge walkers.
  void triangle(Point p1, Point p2, Point p3, int32_t face, const Plane& plane) {
    // After the three swaps p1 is the top corner, p2 the bottom one and p3 the middle one. Heights
    // 50, 10 and 30 end as yT 10, yM 30 and yB 50.
    if (p2.y < p1.y)
      std::swap(p1, p2);
    if (p3.y < p1.y)
      std::swap(p1, p3);
    if (p3.y > p2.y)
      std::swap(p2, p3);
    const int64_t yT = p1.y, yM = p3.y, yB = p2.y;
    // The bottom row yB is left out, and the rows are cut to 1-199. A triangle with no height has
    // no rows and returns here.
    const int64_t first = std::max<int64_t>(yT, 1);
    const int64_t last = std::min<int64_t>(yB - 1, HEIGHT - 1);
    if (first > last)
      return;
    EdgeWalker longEdge{};
    // The last argument skips the rows above the screen: with yT at -30 the first row is 1 and the
    // walker starts 31 rows down its edge.
    startEdgeWalker(longEdge, p1.x, p1.y, p2.x, p2.y, first - yT);
    int64_t y = first;
    if (y < yM) {
      EdgeWalker upper{};
      startEdgeWalker(upper, p1.x, p1.y, p3.x, p3.y, y - yT);
      for (; y <= std::min(yM - 1, last); ++y) {
        span(y, longEdge.x, upper.x, face, plane);
        stepEdgeWalker(longEdge);
        stepEdgeWalker(upper);
      }
    }
    // This also ends triangles with a flat bottom, so lower is never started on an edge of no
    // height.
    if (y > last)
      return;
    EdgeWalker lower{};
    startEdgeWalker(lower, p3.x, p3.y, p2.x, p2.y, y - yM);
    for (; y <= last; ++y) {
      span(y, longEdge.x, lower.x, face, plane);
      stepEdgeWalker(longEdge);
      stepEdgeWalker(lower);
    }
  }

  // The face pass's cull, rejection and near-plane cases, as drawFaces runs them.
  void face(const SceneModel& model, int32_t f) {
    const SceneVertex& a = *model.faces[f].corners[0];
    const SceneVertex& b = *model.faces[f].corners[1];
    const SceneVertex& c = *model.faces[f].corners[2];
    // Twice the signed area on the screen. Corners (0,0), (10,0), (0,10) give -100 and are drawn;
    // the opposite winding gives 100 and is dropped.
    const double k = (double{b.screenX} - a.screenX) * (double{a.screenY} - c.screenY) -
                     (double{b.screenY} - a.screenY) * (double{a.screenX} - c.screenX);
    // Written as a negation so that a NaN from bad coordinates is dropped too, along with slivers
    // between -1 and 0.
    if (!(k <= -1.0))
      return;
    auto beyond = [](float u, float v, float w, float limit, bool above) {
      return above ? (u > limit && v > limit && w > limit) : (u < limit && v < limit && w < limit);
    };
    if (beyond(a.screenX, b.screenX, c.screenX, 320.0f, true) ||
        beyond(a.screenX, b.screenX, c.screenX, 0.0f, false) ||
        beyond(a.screenY, b.screenY, c.screenY, 200.0f, true) ||
        beyond(a.screenY, b.screenY, c.screenY, 0.0f, false))
      return;
    // Taken from the whole face; the pieces cut at the near plane lie in the same plane and share
    // it.
    const Plane plane = planeOf(model.faces[f]);
    auto point = [](const SceneVertex& v) {
      return Point{truncToInt32(v.screenX), truncToInt32(v.screenY)};
    };
    auto clip = [](const SceneVertex& behind, const SceneVertex& front) {
      Point p{};
      nearClipEdge(behind, front, p.x, p.y);
      return p;
    };
    const Point pa = point(a), pb = point(b), pc = point(c);
    // One bit per corner behind the near plane: 1 for a, 2 for b, 4 for c. One corner behind
    // leaves a four-sided piece, drawn as two triangles; two behind leave one triangle; all three,
    // 7, draw nothing.
    const int behind = (a.viewZ < NEAR_PLANE_Z ? 1 : 0) | (b.viewZ < NEAR_PLANE_Z ? 2 : 0) |
                       (c.viewZ < NEAR_PLANE_Z ? 4 : 0);
    switch (behind) {
    case 0:
      triangle(pa, pb, pc, f, plane);
      break;
    case 4: {
      const Point p = clip(c, a), q = clip(c, b);
      triangle(pa, pb, q, f, plane);
      triangle(pa, q, p, f, plane);
      break;
    }
    case 2: {
      const Point p = clip(b, a), q = clip(b, c);
      triangle(pa, q, pc, f, plane);
      triangle(p, q, pa, f, plane);
      break;
    }
    case 1: {
      const Point p = clip(a, b), q = clip(a, c);
      triangle(p, pb, pc, f, plane);
      triangle(p, pc, q, f, plane);
      break;
    }
    case 6:
      triangle(pa, clip(b, a), clip(c, a), f, plane);
      break;
    case 5:
      triangle(clip(a, b), pb, clip(c, b), f, plane);
      break;
    case 3:
      triangle(clip(a, c), clip(b, c), pc, f, plane);
      break;
    default:
      break;
    }
  }
};

uint8_t colourOf(int32_t face) {
  // Faces cycle through entries 2-7, so faces 0 and 6 share colour 2, and swapping such a pair
  // shows no difference. 0 matches the cleared stage.
  return face == NO_FACE ? uint8_t{0} : static_cast<uint8_t>(face % 6 + 2);
}

} // namespace

int DepthCheckReport::worstFrame() const {
  // The first of equal frames wins, and an empty report gives 0.
  return static_cast<int>(std::max_element(differing.begin(), differing.end()) - differing.begin());
}

int DepthCheckReport::worstPixels() const {
  return differing.empty() ? 0 : *std::max_element(differing.begin(), differing.end());
}

int DepthCheckReport::framesOver(int pixels) const {
  return static_cast<int>(
      std::count_if(differing.begin(), differing.end(), [&](int n) { return n > pixels; }));
}

int countPatchPixels(const uint8_t* differs, uint8_t* counted) {
  // Clears counted first, so it must not be the same array as differs. Blocks may overlap, hence
  // the final count over the mask: a 2x3 patch counts 6, not 8.
  std::fill(counted, counted + PIXELS, uint8_t{0});
  for (int y = 0; y + 1 < HEIGHT; ++y) {
    for (int x = 0; x + 1 < WIDTH; ++x) {
      const int at = y * WIDTH + x;
      if (differs[at] && differs[at + 1] && differs[at + WIDTH] && differs[at + WIDTH + 1])
        counted[at] = counted[at + 1] = counted[at + WIDTH] = counted[at + WIDTH + 1] = 1;
    }
  }
  return static_cast<int>(std::count(counted, counted + PIXELS, uint8_t{1}));
}

std::vector<uint8_t> depthCheckPanels(const DepthCheckImages& f, const uint8_t* palette) {
  constexpr int GAP = 4;
  std::vector<uint8_t> rgb(static_cast<size_t>(DEPTH_PANELS_WIDTH * HEIGHT * 3), 40);
  for (int y = 0; y < HEIGHT; ++y) {
    for (int x = 0; x < WIDTH; ++x) {
      const int p = y * WIDTH + x;
      const uint8_t* images[3] = {f.stage, f.depth, f.stage};
      for (int panel = 0; panel < 3; ++panel) {
        // Panels start at x 0, 324 and 648, with the grey fill showing in the gaps.
        const size_t at =
            static_cast<size_t>((y * DEPTH_PANELS_WIDTH + panel * (WIDTH + GAP) + x) * 3);
        const uint8_t* c = palette + 3 * images[panel][p];
        for (int k = 0; k < 3; ++k)
          rgb[at + static_cast<size_t>(k)] = static_cast<uint8_t>(c[k] / (panel == 2 ? 3 : 1));
        if (panel == 2 && f.counted[p]) {
          rgb[at] = 255;
          rgb[at + 1] = rgb[at + 2] = 0;
        }
        // Comes after the red mark, so green wins where both apply. Row 0 is never filled and
        // stays unmarked.
        if (panel == 2 && p >= WIDTH && f.paintedFace[p] < 0) {
          rgb[at + 1] = 255;
          rgb[at] = rgb[at + 2] = 0;
        }
      }
    }
  }
  return rgb;
}

DepthCheckReport checkPaintersOrder(const std::string& sceneFile, const std::vector<uint8_t>& keys,
                                    const std::function<void(const DepthCheckImages&)>& eachFrame) {
  SceneModel model{};
  if (loadScene(model, sceneFile.c_str(), -20) != 0)
    throw std::runtime_error(sceneLoadError);
  std::vector<uint8_t> stage(PIXELS);
  std::vector<uint8_t> depthImage(PIXELS);
  std::vector<uint8_t> differs(PIXELS);
  std::vector<uint8_t> counted(PIXELS);
  Frame frame;
  SceneMotion motion{};
  DepthCheckReport report;
  // drawFaces paints wherever the shared backBuffer points, so the old pointer is kept here and
  // put back after the replay.
  uint8_t* const shownBefore = backBuffer;

  auto draw = [&] {
    transformVertices(model, motion);
    std::fill(stage.begin(), stage.end(), uint8_t{0});
    backBuffer = stage.data();
    drawFaces(model);
    // A move belongs to one frame; left set, it would be applied again at the next draw.
    motion.moveX = motion.moveY = motion.moveZ = 0.0f;
    frame.clear();
    for (int32_t i = 0; i <= model.lastFace; ++i)
      frame.face(model, model.drawOrder[i]);
    int open = 0;
    for (int p = 0; p < PIXELS; ++p) {
      const auto at = static_cast<size_t>(p);
      open += p >= WIDTH && frame.painted[at] == NO_FACE ? 1 : 0;
      // Checks the replay itself: Frame's painted faces should give the very colours drawFaces
      // left in stage.
      report.unfaithful += colourOf(frame.painted[at]) != stage[at] ? 1 : 0;
      depthImage[at] = colourOf(frame.nearest[at]);
      differs[at] = depthImage[at] != stage[at] ? 1 : 0;
    }
    report.differing.push_back(countPatchPixels(differs.data(), counted.data()));
    report.uncovered.push_back(open);
    if (eachFrame)
      eachFrame({static_cast<int>(report.differing.size()) - 1, stage.data(), depthImage.data(),
                 counted.data(), frame.painted.data(), frame.nearest.data()});
  };

  draw();
  // Bytes for which applyCommand returns false draw nothing, so frame numbers count drawn frames,
  // not ticks.
  for (uint8_t b : keys)
    if (applyCommand(model, motion, b))
      draw();
  backBuffer = shownBefore;
  freeScene(model);
  return report;
}
