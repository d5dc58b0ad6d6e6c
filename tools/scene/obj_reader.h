// SPDX-License-Identifier: GPL-2.0-or-later
// The text of a Wavefront OBJ model read as untrusted: positions and faces
// only (materials are ignored and the files they name never opened), every
// coordinate, index and face checked, a fault named with its line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/common/scene_file.h"
#include "tools/scene/polygon_triangulation.h"
#include "tools/scene/scene_fit.h"

struct ObjModel {
  std::vector<Point3> positions;   // the vertices faces use, in order of first use; model axes
  std::vector<Triangle> triangles; // every face cut into triangles, wound as the show draws
  bool materialsIgnored = false;   // the model names material files or materials
  bool definesMaterials = false;   // it defines materials, as a material library (.mtl) does
  size_t repeatedTriangles = 0;    // of faces given again (from any corner), left out
};

// What a file given as a model is when it is no OBJ text: "a PNG picture",
// "a 3DS model", "binary data"; kind "" for what may be the text of a model.
struct ModelFileKind {
  std::string kind;
  bool convertible = false; // a model of a format assimp makes an OBJ of
};
ModelFileKind modelFileKind(const std::vector<uint8_t>& bytes);
// The kind a file's name gives it ("a 3DS model" for ship.3ds), for when its
// bytes do not tell; kind "" for .obj and names of no model format.
ModelFileKind modelKindByName(const std::string& path);

// Steps of ear clipping a whole model may take, some seconds' worth: faces
// of the most corners, wound in the worst ways, take a fraction of it.
constexpr uint64_t OBJ_CUTTING_WORK = 600'000'000;

// False with "line N: reason". Coordinates are checked against what the
// show's coordinates hold at `scale`; faces are wound for the show, the other
// way with flipWinding. A face whose cutting into triangles would take more
// than is left of cuttingWork is refused.
bool readObjModel(std::string_view text, double scale, bool flipWinding, ObjModel& model,
                  std::string& error, uint64_t cuttingWork = OBJ_CUTTING_WORK);
