// SPDX-License-Identifier: GPL-2.0-or-later
// A command stream played over a small scene: a room around the viewer whose
// walls cross the near plane as it moves and turns. Every byte goes through
// applyCommand, and a frame is drawn whenever it asks for one, as the scene
// stage does.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_input.h"
#include "geometry/scene_loader.h"
#include "geometry/triangle_fill.h"
#include "geometry/trig_tables.h"
#include "player/command_stream.h"
#include "player/face_pass.h"
#include "player/scene_motion.h"

namespace {

void appendInt16(std::vector<uint8_t>& bytes, int value) {
  bytes.push_back(static_cast<uint8_t>(value & 0xFF));
  bytes.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

void appendFloat(std::vector<uint8_t>& bytes, float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  for (int shift = 0; shift < 32; shift += 8)
    bytes.push_back(static_cast<uint8_t>(bits >> shift));
}

// A box of 8 corners in file units (x 20 when loaded), seen from inside,
// with a pillar in front of the viewer.
std::vector<uint8_t> roomFile() {
  const float corners[][3] = {
      {-15, -10, -20}, {15, -10, -20}, {15, 10, -20}, {-15, 10, -20}, {-15, -10, 60},
      {15, -10, 60},   {15, 10, 60},   {-15, 10, 60}, {-2, -10, 20},  {2, -10, 20},
      {2, 10, 20},     {-2, 10, 20},   {0, -10, 24},  {0, 10, 24},
  };
  const int faces[][3] = {{0, 1, 5},   {0, 5, 4},   {3, 7, 6},   {3, 6, 2},   {0, 4, 7},
                          {0, 7, 3},   {1, 2, 6},   {1, 6, 5},   {4, 5, 6},   {4, 6, 7},
                          {0, 3, 2},   {0, 2, 1},   {8, 9, 10},  {8, 10, 11}, {9, 12, 13},
                          {9, 13, 10}, {12, 8, 11}, {12, 11, 13}};
  std::vector<uint8_t> bytes;
  appendInt16(bytes, static_cast<int>(sizeof corners / sizeof corners[0]));
  for (const auto& c : corners)
    for (float v : c)
      appendFloat(bytes, v);
  appendInt16(bytes, static_cast<int>(sizeof faces / sizeof faces[0]));
  for (const auto& f : faces)
    for (int v : f)
      appendInt16(bytes, v);
  return bytes;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  buildTrigTables(1); // as the shell builds them at start-up
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static uint8_t image[BACK_BUFFER_BYTES];
  static const std::vector<uint8_t> room = roomFile();
  SceneModel model;
  if (loadScene(model, inputAsFile(room.data(), room.size()), -20) != 0)
    __builtin_trap(); // the room itself must load
  backBuffer = image;
  SceneMotion motion{0.0f, 0.0f, 0.0f, 0, 0, 0};
  transformVertices(model, motion);
  drawFaces(model);
  // Every byte, then the end of the stream, which reads as -1.
  for (size_t i = 0; i <= size; ++i) {
    const int32_t command = i < size ? data[i] : -1;
    if (applyCommand(model, motion, command)) {
      transformVertices(model, motion);
      drawFaces(model);
      motion.moveX = 0.0f;
      motion.moveY = 0.0f;
      motion.moveZ = 0.0f;
    }
  }
  backBuffer = nullptr;
  freeScene(model);
  return 0;
}
