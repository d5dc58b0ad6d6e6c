// SPDX-License-Identifier: GPL-2.0-or-later
// Moves, turns, the mark and idle bytes of the command stream.
#include "player/command_stream.h"

#include "geometry/trig_tables.h"

// Applies one byte of the command stream to the scene. A move only stores a step in SceneMotion,
// which transformVertices subtracts from the vertices at the next frame, while a turn rotates them
// at once through turnScene. Both change x, y and z in place, so each command builds on the ones
// before it and their order matters. The result tells the stage's loop whether to draw or to read
// the next byte.
void turnScene(SceneModel& model, SceneAxis axis, uint8_t t) {
  const double cosT = trigCos(t);
  const double sinT = trigSin(t);
  for (int32_t i = 0; i <= model.lastVertex; ++i) {
    SceneVertex& v = model.vertices[i];
    // Each axis turns one pair of coordinates, both from their old values.
    float* first = &v.x;
    float* second = &v.z;
    if (axis == AXIS_X) {
      first = &v.y;
      second = &v.z;
    } else if (axis == AXIS_Z) {
      first = &v.x;
      second = &v.y;
    }
    const double a = *first;
    const double b = *second;
    *first = static_cast<float>(a * cosT + b * sinT);
    *second = static_cast<float>(b * cosT - a * sinT);
  }
}

bool applyCommand(SceneModel& model, SceneMotion& motion, int32_t command) {
  switch (command) {
  case 's':
    // The step is subtracted, so a vertex at z 500 stands at 400 in the next frame.
    motion.moveZ = MOVE_STEP;
    return true;
  case 'x':
    motion.moveZ = -MOVE_STEP;
    return true;
  case 'a':
    motion.moveX = -MOVE_STEP;
    return true;
  case 'd':
    motion.moveX = MOVE_STEP;
    return true;
  case 'e':
    motion.moveY = MOVE_STEP;
    return true;
  case 'r':
    motion.moveY = -MOVE_STEP;
    return true;
  case '4':
    motion.turnY = 1;
    turnScene(model, AXIS_Y, motion.turnY);
    return true;
  case '6':
    motion.turnY = 255;
    turnScene(model, AXIS_Y, motion.turnY);
    return true;
  case '5':
    motion.turnX = 1;
    turnScene(model, AXIS_X, motion.turnX);
    return true;
  case '8':
    motion.turnX = 255;
    turnScene(model, AXIS_X, motion.turnX);
    return true;
  case '3':
    motion.turnZ = 1;
    turnScene(model, AXIS_Z, motion.turnZ);
    return true;
  case '1':
    motion.turnZ = 255;
    turnScene(model, AXIS_Z, motion.turnZ);
    return true;
  default:
    // The mark, every other byte and the end of the stream.
    motion.moveX = 0.0f;
    motion.moveY = 0.0f;
    motion.moveZ = 0.0f;
    // The turn angles keep their last values; transformVertices does not read them, so they cause
    // no further rotation.
    return false;
  }
}
