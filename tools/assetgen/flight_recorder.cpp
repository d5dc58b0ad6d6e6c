/*
 * Records a flight as a stream of command bytes while tracking the viewer's pose, so that later
 * moves follow the axes left by earlier turns. Moves append to both the bytes and the path of
 * positions; turns, pauses and marks append bytes only. The order of calls therefore decides both
 * the stream and the route.
 */
#include "flight_recorder.h"

#include <algorithm>
#include <stdexcept>

namespace {

int dot(const GridVector& a, const GridVector& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

} // namespace

GridVector viewOf(const ViewerPose& pose, const GridVector& point) {
  const GridVector d = point - pose.position;
  return {dot(d, pose.right), dot(d, pose.down), dot(d, pose.forward)};
}

// An unknown command throws before a byte or a position is recorded.
void FlightRecorder::move(char command, int steps) {
  GridVector step{};
  switch (command) {
  case 's':
    step = pose_.forward;
    break;
  case 'x':
    step = -pose_.forward;
    break;
  case 'd':
    step = pose_.right;
    break;
  case 'a':
    step = -pose_.right;
    break;
  case 'e':
    step = pose_.down;
    break;
  case 'r':
    step = -pose_.down;
    break;
  default:
    throw std::invalid_argument("not a move command");
  }
  for (int i = 0; i < steps; ++i) {
    bytes_.push_back(static_cast<uint8_t>(command));
    pose_.position = pose_.position + step * FLIGHT_MOVE_UNITS;
    path_.push_back(pose_.position);
  }
}

void FlightRecorder::glide(int steps, int easeSteps) {
  // Idle ticks between the moves near both ends: 3, 2, 1 ... so speed ramps.
  for (int i = 0; i < steps; ++i) {
    const int fromEnd = std::min(i, steps - 1 - i);
    // With easeSteps 6 the idle ticks from either end inwards are 3, 3, 2, 2, 1, 1, then 0.
    const int idle = fromEnd < easeSteps ? (easeSteps - fromEnd + 1) / 2 : 0;
    // The first half idles after its move and the second half before it, so from three steps on a
    // glide begins and ends with a move byte.
    if (i > steps / 2)
      pause(idle);
    move('s', 1);
    if (i <= steps / 2)
      pause(idle);
  }
}

void FlightRecorder::quarterTurn(char command) {
  // Both changed axes are worked out from the old pose; reading pose_ after the first assignment
  // would mix old and new axes.
  const ViewerPose old = pose_;
  switch (command) {
  case '4': // a point ahead drifts right: the viewer turns left
    pose_.forward = -old.right;
    pose_.right = old.forward;
    break;
  case '6':
    pose_.forward = old.right;
    pose_.right = -old.forward;
    break;
  case '5': // a point ahead drifts down: the viewer looks up
    pose_.forward = -old.down;
    pose_.down = old.forward;
    break;
  case '8':
    pose_.forward = old.down;
    pose_.down = -old.forward;
    break;
  case '3': // the picture turns counter-clockwise
    pose_.right = old.down;
    pose_.down = -old.right;
    break;
  case '1':
    pose_.right = -old.down;
    pose_.down = old.right;
    break;
  default:
    throw std::invalid_argument("not a turn command");
  }
  bytes_.insert(bytes_.end(), FLIGHT_QUARTER_TURN, static_cast<uint8_t>(command));
}

// The count is cast to an unsigned size, so ticks must not be negative; zero adds nothing.
void FlightRecorder::pause(int ticks) {
  bytes_.insert(bytes_.end(), static_cast<size_t>(ticks), FLIGHT_IDLE_BYTE);
}

void FlightRecorder::mark() {
  bytes_.push_back(FLIGHT_MARK_BYTE);
}
