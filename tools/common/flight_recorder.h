// SPDX-License-Identifier: GPL-2.0-or-later
// Records a flight as command bytes while keeping track of where the viewer is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GridVector {
  int x = 0;
  int y = 0;
  int z = 0;
  friend bool operator==(const GridVector&, const GridVector&) = default;
  GridVector operator+(const GridVector& o) const { return {x + o.x, y + o.y, z + o.z}; }
  GridVector operator-(const GridVector& o) const { return {x - o.x, y - o.y, z - o.z}; }
  GridVector operator-() const { return {-x, -y, -z}; }
  GridVector operator*(int k) const { return {x * k, y * k, z * k}; }
};

// Where the viewer stands (scene units) and where its own axes point, in the
// coordinates of the scene file as loaded: right = view +x, down = view +y,
// forward = view +z.
struct ViewerPose {
  GridVector position{};
  GridVector right{1, 0, 0};
  GridVector down{0, 1, 0};
  GridVector forward{0, 0, 1};
  friend bool operator==(const ViewerPose&, const ViewerPose&) = default;
};

constexpr int FLIGHT_MOVE_UNITS = 100;    // one move, scene units
constexpr int FLIGHT_QUARTER_TURN = 64;   // turn bytes in a right angle
constexpr uint8_t FLIGHT_IDLE_BYTE = '0'; // a pause: no frame, no motion
constexpr uint8_t FLIGHT_MARK_BYTE = 'q';

class FlightRecorder {
public:
  // One of "sxadre", repeated; the pose follows.
  void move(char command, int steps);
  // steps moves (of "s" unless told) with idle bytes spread over the first
  // and last few, so the viewer gathers speed and comes to rest.
  void glide(int steps, int easeSteps, char command = 's');
  // One of "465813" (left, right, pitch up, pitch down, roll left, roll right);
  // only whole right angles, so the pose stays on the grid.
  void quarterTurn(char command);
  // A right angle of turn bytes spread over moves steps of a move the turn
  // leaves alone (a roll while flying forward, for one): a corkscrew.
  void turnWhileMoving(char turn, char move, int steps);
  void pause(int ticks);
  void mark();

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  const ViewerPose& pose() const { return pose_; }
  // Every pose the viewer stood in after each move, in order, starting with the first.
  const std::vector<GridVector>& path() const { return path_; }

private:
  std::vector<uint8_t> bytes_;
  ViewerPose pose_{};
  std::vector<GridVector> path_{GridVector{}};
};

// The view coordinates of a scene point for a viewer in this pose.
GridVector viewOf(const ViewerPose& pose, const GridVector& point);
