// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/common/scene_file.h"

#include <cstring>

namespace {

void put16(std::vector<uint8_t>& out, int16_t value) {
  const auto bits = static_cast<uint16_t>(value);
  out.push_back(static_cast<uint8_t>(bits & 0xFF));
  out.push_back(static_cast<uint8_t>(bits >> 8));
}

void putFloat(std::vector<uint8_t>& out, float value) {
  uint32_t bits = 0;
  // The float's bits are copied unchanged and then written lowest byte first, whatever the byte
  // order of the machine.
  std::memcpy(&bits, &value, sizeof bits);
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<uint8_t>((bits >> shift) & 0xFF));
}

int16_t get16(const std::vector<uint8_t>& in, size_t at) {
  // Passing through uint16_t brings the sign back: the bytes FF FF give -1, not 65535.
  return static_cast<int16_t>(static_cast<uint16_t>(in[at] | (in[at + 1] << 8)));
}

float getFloat(const std::vector<uint8_t>& in, size_t at) {
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i)
    bits |= static_cast<uint32_t>(in[at + static_cast<size_t>(i)]) << (8 * i);
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

} // namespace

std::vector<uint8_t> encodeScene(const SceneMesh& mesh) {
  std::vector<uint8_t> out;
  // Two counts of 2 bytes, three floats a vertex and three 16-bit corners a face.
  out.reserve(4 + 12 * mesh.vertices.size() + 6 * mesh.faces.size());
  // Both lists must stay within SCENE_MAX_COUNT: 32768 would be written as -32768, a count
  // decodeScene refuses.
  put16(out, static_cast<int16_t>(mesh.vertices.size()));
  for (const MeshVertex& v : mesh.vertices) {
    putFloat(out, v.x);
    putFloat(out, v.y);
    putFloat(out, v.z);
  }
  put16(out, static_cast<int16_t>(mesh.faces.size()));
  for (const auto& face : mesh.faces)
    for (int16_t corner : face)
      put16(out, corner);
  return out;
}

bool decodeScene(const std::vector<uint8_t>& bytes, SceneMesh& mesh) {
  mesh = {};
  if (bytes.size() < 2)
    return false;
  const int16_t vertexCount = get16(bytes, 0);
  // The sign is tested before the cast to size_t, which would make a negative count huge. The 4
  // covers both counts, so the face count can be read below without another test.
  if (vertexCount < 0 || bytes.size() < 4 + 12 * static_cast<size_t>(vertexCount))
    return false;
  size_t at = 2;
  for (int i = 0; i < vertexCount; ++i, at += 12)
    mesh.vertices.push_back(
        {getFloat(bytes, at), getFloat(bytes, at + 4), getFloat(bytes, at + 8)});
  const int16_t faceCount = get16(bytes, at);
  at += 2;
  // On this failure mesh keeps the vertices already read. Bytes after the last face are accepted
  // and ignored.
  if (faceCount < 0 || bytes.size() < at + 6 * static_cast<size_t>(faceCount))
    return false;
  for (int j = 0; j < faceCount; ++j, at += 6)
    mesh.faces.push_back({get16(bytes, at), get16(bytes, at + 2), get16(bytes, at + 4)});
  return true;
}
