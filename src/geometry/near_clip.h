// SPDX-License-Identifier: GPL-2.0-or-later
// Where a face's edge crosses the near plane, on the screen.
#pragma once

#include <cstdint>

#include "geometry/scene_model.h"

constexpr float NEAR_PLANE_Z = -100.0f;

// a is the corner behind the plane, b the one in front; the point is taken as
// a step from a's truncated screen point towards b.
void nearClipEdge(const SceneVertex& a, const SceneVertex& b, int32_t& outX, int32_t& outY);
