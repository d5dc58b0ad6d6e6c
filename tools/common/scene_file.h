// SPDX-License-Identifier: GPL-2.0-or-later
// The scene file: vertex count, float32 vertices, face count, int16 corners.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

constexpr int SCENE_MAX_COUNT = 32767; // both counts of the file are signed 16-bit

struct MeshVertex {
  float x = 0; // file units: the show multiplies by 20
  float y = 0; // grows downward
  float z = 0; // grows away from the starting viewer
  friend bool operator==(const MeshVertex&, const MeshVertex&) = default;
};

struct SceneMesh {
  std::vector<MeshVertex> vertices;
  std::vector<std::array<int16_t, 3>> faces;
};

std::vector<uint8_t> encodeScene(const SceneMesh& mesh);
// False when the bytes are shorter than their counts promise or a count is negative.
bool decodeScene(const std::vector<uint8_t>& bytes, SceneMesh& mesh);
