// SPDX-License-Identifier: GPL-2.0-or-later
// The viewer's pending motion and the per-frame vertex pass.
#pragma once

#include <cstdint>

#include "geometry/scene_model.h"

struct SceneMotion {
  float moveX; // subtracted from every vertex at the next frame
  float moveY;
  float moveZ;
  uint8_t turnX; // angle of the latest turn about each axis
  uint8_t turnY;
  uint8_t turnZ;
};

constexpr float FOCAL_X = 320.0f;
constexpr float FOCAL_Y = 200.0f;
constexpr float PROJECT_MIN_Z = -200.0f;
constexpr float SCREEN_CENTRE_X = 160.0f;
constexpr float SCREEN_CENTRE_Y = 100.0f;

// Moves every vertex by the pending motion, then projects and centres it.
void transformVertices(SceneModel& model, const SceneMotion& motion);
