// SPDX-License-Identifier: GPL-2.0-or-later
// What each byte of the recorded command stream does to the viewer.
#pragma once

#include <cstdint>

#include "geometry/scene_model.h"
#include "player/scene_motion.h"

constexpr float MOVE_STEP = 100.0f;
constexpr int32_t COMMAND_MARK = 0x71; // "q"

enum SceneAxis : uint8_t { AXIS_X, AXIS_Y, AXIS_Z };

// Rotates every vertex in place about the viewer's axis by angle t.
void turnScene(SceneModel& model, SceneAxis axis, uint8_t t);
// command is 0..255 or -1 at the end of the stream. True when a frame follows
// (the six moves and the six turns).
bool applyCommand(SceneModel& model, SceneMotion& motion, int32_t command);
