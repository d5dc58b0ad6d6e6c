// SPDX-License-Identifier: GPL-2.0-or-later
// The spaces of the fly-through, carved out of rock, and the recorded flight
// through them.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/common/flight_recorder.h"
#include "tools/common/scene_file.h"

constexpr int SCENE_FILE_SCALE = 20; // scene units per file unit, as the show loads it
constexpr int FACE_SHADES = 6;       // face number mod 6 picks the shade

// Which way a face's drawn side looks, in scene coordinates; the face number
// mod 6 equals this, so every orientation keeps one shade.
enum FaceFacing : int {
  FACING_PLUS_X,
  FACING_MINUS_X,
  FACING_PLUS_Y,  // looks down: ceilings
  FACING_MINUS_Y, // looks up: floors
  FACING_PLUS_Z,
  FACING_MINUS_Z,
};

struct Level {
  SceneMesh mesh;
  std::vector<uint8_t> flight;
  ViewerPose finalPose;
  std::vector<GridVector> path; // viewer positions after each move, scene units
  int fillerFaces = 0;          // degenerate faces that only keep the shade order
};

Level buildLevel();
