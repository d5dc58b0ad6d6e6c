// SPDX-License-Identifier: GPL-2.0-or-later
// Builds scene files byte by byte for the loader and stage tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Turns lists of vertices and faces into the bytes of a scene file and writes them to disk. The
// layout is a 16-bit vertex count, 12 bytes a vertex, a 16-bit face count and 6 bytes a face, low
// byte first. Corner numbers are not checked, so tests can build faces that name missing vertices.
struct SceneFileVertex {
  float x, y, z;
};

struct SceneFileFace {
  int16_t a, b, c;
};

inline void appendInt16(std::vector<uint8_t>& bytes, int16_t value) {
  uint16_t bits = static_cast<uint16_t>(value);
  bytes.push_back(static_cast<uint8_t>(bits & 0xFF));
  bytes.push_back(static_cast<uint8_t>(bits >> 8));
}

inline void appendFloat32(std::vector<uint8_t>& bytes, float value) {
  uint32_t bits = 0;
  // Copying the bit pattern and shifting it out gives the same byte order on any host.
  std::memcpy(&bits, &value, sizeof bits);
  for (int shift = 0; shift < 32; shift += 8) {
    bytes.push_back(static_cast<uint8_t>((bits >> shift) & 0xFF));
  }
}

inline std::vector<uint8_t> sceneFileBytes(const std::vector<SceneFileVertex>& vertices,
                                           const std::vector<SceneFileFace>& faces) {
  std::vector<uint8_t> bytes;
  // The count is a signed 16-bit value, so a list may hold at most 32767 entries.
  appendInt16(bytes, static_cast<int16_t>(vertices.size()));
  for (const SceneFileVertex& v : vertices) {
    appendFloat32(bytes, v.x);
    appendFloat32(bytes, v.y);
    appendFloat32(bytes, v.z);
  }
  appendInt16(bytes, static_cast<int16_t>(faces.size()));
  for (const SceneFileFace& f : faces) {
    appendInt16(bytes, f.a);
    appendInt16(bytes, f.b);
    appendInt16(bytes, f.c);
  }
  return bytes;
}

inline void writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    return;
  }
  // An empty list still leaves a file of zero bytes.
  if (!bytes.empty()) {
    std::fwrite(bytes.data(), 1, bytes.size(), file);
  }
  std::fclose(file);
}
