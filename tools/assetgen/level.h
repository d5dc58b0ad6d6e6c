// SPDX-License-Identifier: GPL-2.0-or-later
// The spaces of the fly-through, carved out of rock, and the recorded flight
// through them.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/assetgen/box_mesher.h"
#include "tools/common/flight_recorder.h"

struct Level {
  SceneMesh mesh;
  std::vector<uint8_t> flight;
  ViewerPose finalPose;
  std::vector<GridVector> path; // viewer positions after each move, scene units
  int fillerFaces = 0;          // degenerate faces that only keep the shade order
};

Level buildLevel();
