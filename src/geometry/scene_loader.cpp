// SPDX-License-Identifier: GPL-2.0-or-later
// Reads "level01.bi2"-style scene files: a vertex count, vertex records, a face
// count and face records, little-endian, with nothing in between.
#include "geometry/scene_loader.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/pc/pc.h"

// Emptied at the start of each load and filled on each path that returns 1; snprintf cuts longer
// text to 159 characters.
char sceneLoadError[160];

namespace {

// Both reads give false at the end of the file or on a read error.
bool readBytes(FILE* file, uint8_t* bytes, int count) {
  for (int i = 0; i < count; ++i) {
    int value = std::fgetc(file);
    if (value == EOF) {
      return false;
    }
    bytes[i] = static_cast<uint8_t>(value);
  }
  return true;
}

bool readInt16(FILE* file, int16_t& value) {
  uint8_t bytes[2];
  if (!readBytes(file, bytes, 2)) {
    return false;
  }
  // The low byte comes first, and the cast through uint16_t keeps the sign bit: bytes FF FF become
  // 0xFFFF and so -1, which the callers' range checks refuse.
  value = static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | bytes[1] << 8));
  return true;
}

bool readFloat32(FILE* file, float& value) {
  uint8_t bytes[4];
  if (!readBytes(file, bytes, 4)) {
    return false;
  }
  // Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 would not
  // fit a signed int. Bytes 00 00 80 3F give 0x3F800000, which is 1.0.
  uint32_t bits = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                  static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  std::memcpy(&value, &bits, sizeof value);
  return true;
}

// A positive scale divides, while zero or a negative one multiplies by its magnitude: at -20 a
// coordinate of 1.5 becomes 30, at 20 a coordinate of 30 becomes 1.5. The negation is done in
// double, where even the lowest int32 has a positive counterpart.
float applyScale(float value, int32_t scale) {
  if (scale > 0) {
    return static_cast<float>(static_cast<double>(value) / scale);
  }
  return static_cast<float>(static_cast<double>(value) * -static_cast<double>(scale));
}

// malloc(0) may give null; every array gets at least one element.
void* allocate(int32_t count, std::size_t size) {
  return std::malloc(static_cast<std::size_t>(count > 0 ? count : 1) * size);
}

// The end of the data, told apart from a read error.
void reportShort(FILE* file, const char* fileName, const char* what) {
  // This has to run before fail, which closes the file that ferror asks about.
  if (std::ferror(file)) {
    std::snprintf(sceneLoadError, sizeof sceneLoadError, "%s: %s", fileName, std::strerror(errno));
  } else {
    std::snprintf(sceneLoadError, sizeof sceneLoadError, "%s: %s", fileName, what);
  }
}

// Usable at any point after the file is open: loadScene nulls the pointers first, and free ignores
// null, so a half-built model is released correctly. The 1 is loadScene's own failure result.
uint8_t fail(SceneModel& model, FILE* file) {
  freeScene(model);
  std::fclose(file);
  return 1;
}

} // namespace

// The faces point into the vertex array, so all four arrays go together. Null pointers and last
// indices of -1 make a second call harmless and leave the model reading as empty.
void freeScene(SceneModel& model) {
  std::free(model.vertices);
  std::free(model.faces);
  std::free(model.drawOrder);
  std::free(model.depthKeys);
  model.vertices = nullptr;
  model.faces = nullptr;
  model.drawOrder = nullptr;
  model.depthKeys = nullptr;
  model.lastVertex = -1;
  model.lastFace = -1;
}

uint8_t loadScene(SceneModel& model, const char* fileName, int32_t scale) {
  // The old pointers are overwritten, not freed, so a model that still holds a scene must go
  // through freeScene first. In return, the caller may pass an uninitialised model.
  model = SceneModel{-1, -1, nullptr, nullptr, nullptr, nullptr};
  sceneLoadError[0] = '\0';
  char what[96];

  const char* reason = nullptr;
  FILE* file = fileOpenRead(fileName, reason);
  if (file == nullptr) {
    std::snprintf(sceneLoadError, sizeof sceneLoadError, "%s: %s", fileName, reason);
    return 1;
  }

  int16_t vertexCount = 0;
  if (!readInt16(file, vertexCount)) {
    reportShort(file, fileName, "ends before the vertex count");
    return fail(model, file);
  }
  // Counts are signed 16-bit, so 32767 is the largest; a file that stores 40000 reads as -25536
  // and is refused here.
  if (vertexCount < 0) {
    std::snprintf(sceneLoadError, sizeof sceneLoadError, "%s: negative vertex count %d", fileName,
                  vertexCount);
    return fail(model, file);
  }
  model.vertices = static_cast<SceneVertex*>(allocate(vertexCount, sizeof(SceneVertex)));
  if (model.vertices == nullptr) {
    std::snprintf(sceneLoadError, sizeof sceneLoadError, "%s: not enough memory for %d vertices",
                  fileName, vertexCount);
    return fail(model, file);
  }
  for (int32_t i = 0; i < vertexCount; ++i) {
    SceneVertex& vertex = model.vertices[i];
    if (!readFloat32(file, vertex.x) || !readFloat32(file, vertex.y) ||
        !readFloat32(file, vertex.z)) {
      std::snprintf(what, sizeof what, "ends inside vertex %d of %d", i, vertexCount);
      reportShort(file, fileName, what);
      return fail(model, file);
    }
    vertex.x = applyScale(vertex.x, scale);
    vertex.y = applyScale(vertex.y, scale);
    vertex.z = applyScale(vertex.z, scale);
    // Valid once the vertex pass has run; zero until then rather than garbage.
    vertex.screenX = 0.0f;
    vertex.screenY = 0.0f;
    vertex.viewZ = 0.0f;
  }

  int16_t faceCount = 0;
  if (!readInt16(file, faceCount)) {
    reportShort(file, fileName, "ends before the face count");
    return fail(model, file);
  }
  if (faceCount < 0) {
    std::snprintf(sceneLoadError, sizeof sceneLoadError, "%s: negative face count %d", fileName,
                  faceCount);
    return fail(model, file);
  }
  model.faces = static_cast<SceneFace*>(allocate(faceCount, sizeof(SceneFace)));
  model.drawOrder = static_cast<int32_t*>(allocate(faceCount, sizeof(int32_t)));
  model.depthKeys = static_cast<int32_t*>(allocate(faceCount, sizeof(int32_t)));
  if (model.faces == nullptr || model.drawOrder == nullptr || model.depthKeys == nullptr) {
    std::snprintf(sceneLoadError, sizeof sceneLoadError, "%s: not enough memory for %d faces",
                  fileName, faceCount);
    return fail(model, file);
  }
  for (int32_t j = 0; j < faceCount; ++j) {
    // The order starts as the file's own, 0, 1, 2 and so on, with equal keys, so both arrays are
    // valid before any depth is known.
    model.drawOrder[j] = j;
    model.depthKeys[j] = 0;
    for (int corner = 0; corner < 3; ++corner) {
      int16_t number = 0;
      if (!readInt16(file, number)) {
        std::snprintf(what, sizeof what, "ends inside face %d of %d", j, faceCount);
        reportShort(file, fileName, what);
        return fail(model, file);
      }
      // Checked before the number becomes a pointer: with 12 vertices, 0 to 11 pass and 12 is
      // refused. With no vertices every number fails, so the spare element from allocate is never
      // used as a corner.
      if (number < 0 || number >= vertexCount) {
        std::snprintf(sceneLoadError, sizeof sceneLoadError, "%s: face %d names vertex %d of %d",
                      fileName, j, number, vertexCount);
        return fail(model, file);
      }
      // Corners are addresses, not numbers, so the vertex array must stay in place for as long as
      // the faces are used.
      model.faces[j].corners[corner] = &model.vertices[number];
    }
  }

  // These are last indices, not counts: 12 vertices give 11, and an empty list gives -1. They are
  // set only once everything has been read.
  model.lastVertex = static_cast<int16_t>(vertexCount - 1);
  model.lastFace = static_cast<int16_t>(faceCount - 1);
  std::fclose(file);
  return 0;
}
