// SPDX-License-Identifier: GPL-2.0-or-later
// A scene file through the loader (scale -20, as the stage loads it), then a
// few frames of the vertex pass and the face pass with its near clip and
// fills: standing, after a step forward, a turn and a step aside.
#include <cstdint>

#include "fuzz_input.h"
#include "geometry/scene_loader.h"
#include "geometry/triangle_fill.h"
#include "geometry/trig_tables.h"
#include "player/command_stream.h"
#include "player/face_pass.h"
#include "player/scene_motion.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  buildTrigTables(1); // as the shell builds them at start-up
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static uint8_t image[BACK_BUFFER_BYTES];
  SceneModel model;
  if (loadScene(model, inputAsFile(data, size), -20) != 0)
    return 0;
  backBuffer = image;
  const SceneMotion moves[] = {
      {0.0f, 0.0f, 0.0f, 0, 0, 0},
      {0.0f, 0.0f, MOVE_STEP, 0, 0, 0},
      {0.0f, 0.0f, 0.0f, 0, 1, 0},
      {-MOVE_STEP, 0.0f, 0.0f, 0, 1, 0},
  };
  for (const SceneMotion& motion : moves) {
    if (motion.turnY != 0)
      turnScene(model, AXIS_Y, motion.turnY);
    transformVertices(model, motion);
    drawFaces(model);
  }
  backBuffer = nullptr;
  freeScene(model);
  return 0;
}
