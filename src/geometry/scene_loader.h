// SPDX-License-Identifier: GPL-2.0-or-later
// Reading the scene file into a SceneModel.
#pragma once

#include <cstdint>

#include "geometry/scene_model.h"

// Why the last loadScene failed ("level01.bi2: face 12 names vertex 900 of 640").
extern char sceneLoadError[160];

// scale > 0 divides every coordinate by scale, scale <= 0 multiplies it by
// -scale. Result 0 when the model is usable; 1 when the file is missing,
// short, has a negative count, names a corner outside the vertices, or memory
// ran out: the model is then empty and sceneLoadError says why.
uint8_t loadScene(SceneModel& model, const char* fileName, int32_t scale);
