// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/common/flight_recorder.h"

#include <algorithm>
#include <stdexcept>

namespace {

int dot(const GridVector& a, const GridVector& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

GridVector moveStep(const ViewerPose& pose, char command) {
  switch (command) {
  case 's':
    return pose.forward;
  case 'x':
    return -pose.forward;
  case 'd':
    return pose.right;
  case 'a':
    return -pose.right;
  case 'e':
    return pose.down;
  case 'r':
    return -pose.down;
  default:
    throw std::invalid_argument("not a move command");
  }
}

// Each turn swaps two axes and negates one, leaving position and the third axis alone. Reading
// from old rather than pose keeps the second assignment from seeing the first. From the starting
// pose, '4' gives forward (-1, 0, 0) and right (0, 0, 1).
ViewerPose turned(const ViewerPose& old, char command) {
  ViewerPose pose = old;
  switch (command) {
  case '4': // a point ahead drifts right: the viewer turns left
    pose.forward = -old.right;
    pose.right = old.forward;
    break;
  case '6':
    pose.forward = old.right;
    pose.right = -old.forward;
    break;
  case '5': // a point ahead drifts down: the viewer looks up
    pose.forward = -old.down;
    pose.down = old.forward;
    break;
  case '8':
    pose.forward = old.down;
    pose.down = -old.forward;
    break;
  case '3': // the picture turns counter-clockwise
    pose.right = old.down;
    pose.down = -old.right;
    break;
  case '1':
    pose.right = -old.down;
    pose.down = old.right;
    break;
  default:
    throw std::invalid_argument("not a turn command");
  }
  return pose;
}

} // namespace

GridVector viewOf(const ViewerPose& pose, const GridVector& point) {
  const GridVector d = point - pose.position;
  // The axes are unit vectors at right angles, so three dot products are the whole change of
  // coordinates.
  return {dot(d, pose.right), dot(d, pose.down), dot(d, pose.forward)};
}

void FlightRecorder::move(char command, int steps) {
  // Looked up before the loop, so a wrong command throws with nothing recorded.
  const GridVector step = moveStep(pose_, command);
  for (int i = 0; i < steps; ++i) {
    bytes_.push_back(static_cast<uint8_t>(command));
    pose_.position = pose_.position + step * FLIGHT_MOVE_UNITS;
    path_.push_back(pose_.position);
  }
}

void FlightRecorder::glide(int steps, int easeSteps, char command) {
  // Idle ticks between the moves near both ends: 3, 2, 1 ... so speed ramps.
  for (int i = 0; i < steps; ++i) {
    const int fromEnd = std::min(i, steps - 1 - i);
    // With easeSteps 6 the idle counts from either end inward are 3, 3, 2, 2, 1, 1, then none.
    const int idle = fromEnd < easeSteps ? (easeSteps - fromEnd + 1) / 2 : 0;
    // Idle bytes follow the move in the first half and precede it in the second, so from three
    // steps up they lie only between moves.
    if (i > steps / 2)
      pause(idle);
    move(command, 1);
    if (i <= steps / 2)
      pause(idle);
  }
}

void FlightRecorder::quarterTurn(char command) {
  // Must come before the insert: a wrong command throws here and leaves the bytes untouched.
  pose_ = turned(pose_, command);
  bytes_.insert(bytes_.end(), FLIGHT_QUARTER_TURN, static_cast<uint8_t>(command));
}

void FlightRecorder::turnWhileMoving(char turn, char move, int steps) {
  const ViewerPose after = turned(pose_, turn);
  const GridVector step = moveStep(pose_, move);
  // The move's axis must be the same before and after: '3' with 's' passes, '4' with 's' throws.
  // Refusing steps of 0 also protects the divisions below.
  if (steps <= 0 || moveStep(after, move) != step)
    throw std::invalid_argument("the turn changes where the move goes");
  for (int i = 0; i < steps; ++i) {
    bytes_.push_back(static_cast<uint8_t>(move));
    pose_.position = pose_.position + step * FLIGHT_MOVE_UNITS;
    path_.push_back(pose_.position);
    // The difference of two rounded running totals, so the turns add up to exactly 64: for 10
    // steps they begin 6, 6, 7.
    const int turns = FLIGHT_QUARTER_TURN * (i + 1) / steps - FLIGHT_QUARTER_TURN * i / steps;
    bytes_.insert(bytes_.end(), static_cast<size_t>(turns), static_cast<uint8_t>(turn));
  }
  // Only the axes are taken over; after.position is still the place before the moves.
  pose_.right = after.right;
  pose_.down = after.down;
  pose_.forward = after.forward;
}

void FlightRecorder::pause(int ticks) {
  bytes_.insert(bytes_.end(), static_cast<size_t>(ticks), FLIGHT_IDLE_BYTE);
}

void FlightRecorder::mark() {
  bytes_.push_back(FLIGHT_MARK_BYTE);
}
