// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/fly/flight_path.h"

#include "geometry/trig_tables.h"
#include "player/command_stream.h"

namespace {

constexpr int MARKS_TO_END = 3;

// The viewer's own axes in scene coordinates: the world direction of view
// +x, +y and +z.
struct Axes {
  PathPoint right{1, 0, 0};
  PathPoint down{0, 1, 0};
  PathPoint forward{0, 0, 1};
};

PathPoint mix(const PathPoint& a, double ka, const PathPoint& b, double kb) {
  return {a.x * ka + b.x * kb, a.y * ka + b.y * kb, a.z * ka + b.z * kb};
}

// A turn rotates every vertex's view coordinates of one axis pair (u, w):
// u' = u cos + w sin, w' = w cos - u sin. The view axes turn with them: the
// new u axis is cos u + sin w, the new w axis cos w - sin u.
void turn(PathPoint& u, PathPoint& w, uint8_t angle) {
  const double c = trigCos(angle);
  const double s = trigSin(angle);
  const PathPoint oldU = u;
  u = mix(oldU, c, w, s);
  w = mix(w, c, oldU, -s);
}

// The vertex pass subtracts the move from every vertex's view coordinates,
// so the viewer goes the move's way along its own axes.
void move(PathPoint& at, const Axes& axes, double right, double down, double forward) {
  at.x += axes.right.x * right + axes.down.x * down + axes.forward.x * forward;
  at.y += axes.right.y * right + axes.down.y * down + axes.forward.y * forward;
  at.z += axes.right.z * right + axes.down.z * down + axes.forward.z * forward;
}

} // namespace

FlightPath pathOfFlight(const std::vector<uint8_t>& stream) {
  buildTrigTables(1);
  FlightPath path;
  path.points.push_back(PathPoint{});
  Axes axes;
  PathPoint at;
  const double step = MOVE_STEP;
  for (const uint8_t byte : stream) {
    bool moved = true;
    switch (byte) {
    case 's':
      move(at, axes, 0, 0, step);
      break;
    case 'x':
      move(at, axes, 0, 0, -step);
      break;
    case 'a':
      move(at, axes, -step, 0, 0);
      break;
    case 'd':
      move(at, axes, step, 0, 0);
      break;
    case 'e':
      move(at, axes, 0, step, 0);
      break;
    case 'r':
      move(at, axes, 0, -step, 0);
      break;
    default:
      moved = false;
      break;
    }
    if (moved) {
      path.points.push_back(at);
      continue;
    }
    switch (byte) {
    case '4':
    case '6':
      turn(axes.right, axes.forward, byte == '4' ? 1 : 255);
      break;
    case '5':
    case '8':
      turn(axes.down, axes.forward, byte == '5' ? 1 : 255);
      break;
    case '3':
    case '1':
      turn(axes.right, axes.down, byte == '3' ? 1 : 255);
      break;
    case COMMAND_MARK:
      path.marks.push_back(at);
      break;
    default:
      break;
    }
    if (path.marks.size() == MARKS_TO_END)
      break;
  }
  path.end = at;
  return path;
}
