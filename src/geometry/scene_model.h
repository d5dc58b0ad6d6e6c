// SPDX-License-Identifier: GPL-2.0-or-later
// The scene as loaded and then moved in place: vertices, faces and the two
// per-face arrays of the face pass.
#pragma once

#include <cstdint>

struct SceneVertex {
  float x; // position relative to the viewer, scene units
  float y;
  float z;
  float screenX; // written by the vertex pass every frame
  float screenY;
  float viewZ;
};

struct SceneFace {
  SceneVertex* corners[3]; // A, B, C in file order
};

struct SceneModel {
  int16_t lastVertex; // -1 when there are no vertices
  int16_t lastFace;   // -1 when there are no faces
  SceneVertex* vertices;
  SceneFace* faces;
  int32_t* drawOrder; // face numbers, farthest first after each face pass
  int32_t* depthKeys; // indexed by face number
};

// Releases what loadScene allocated and leaves an empty model.
void freeScene(SceneModel& model);
