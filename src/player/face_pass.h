// SPDX-License-Identifier: GPL-2.0-or-later
// Depth order, culling, trivial rejection and near-plane dispatch of the faces.
#pragma once

#include "geometry/scene_model.h"

// Orders drawOrder far to near (equal keys keep the previous frame's order)
// and fills every visible face into the BackBuffer.
void drawFaces(SceneModel& model);
