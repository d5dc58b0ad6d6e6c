// SPDX-License-Identifier: GPL-2.0-or-later
// An OBJ model through the scene tool, then the scene checks: within its
// face limit, each face number mod 6 on its facing, no face without area,
// every coordinate one the show can load; and the file it writes loaded by
// the show's own loader with the counts the tool reported.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "geometry/scene_loader.h"
#include "support/scene_checks.h"
#include "tools/scene/obj_scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SceneOptions options;
  // The last byte picks the up axis, the winding, a small face limit that
  // makes most models simplified and a turned start; it is part of the model
  // too.
  if (size > 0) {
    const uint8_t pick = data[size - 1];
    options.up = (pick & 1) ? UpAxis::Z : UpAxis::Y;
    options.flipWinding = (pick & 2) != 0;
    if (pick & 4)
      options.maxFaces = 1 + (pick >> 4);
    if (pick & 8)
      options.start.heading = 37;
  }
  SceneMesh mesh;
  SceneReport report;
  std::string error;
  if (!sceneFromObj(inputAsFile(data, size), options, mesh, report, error))
    return 0;
  if (mesh.vertices.size() > 32767 || mesh.faces.size() > static_cast<size_t>(options.maxFaces) ||
      mesh.faces.empty() || report.vertices != static_cast<int>(mesh.vertices.size()) ||
      report.faces != static_cast<int>(mesh.faces.size()))
    __builtin_trap();
  for (const MeshVertex& v : mesh.vertices)
    for (const float c : {v.x, v.y, v.z})
      if (!std::isfinite(c) || std::fabs(c * 20.0f) > FLT_MAX)
        __builtin_trap();
  const FacingCheck check = checkFacings(mesh, 1);
  if (!check.misplaced.empty() || !check.withoutArea.empty() ||
      check.fillers != static_cast<size_t>(report.fillers))
    __builtin_trap();
  for (const auto& face : mesh.faces)
    for (const int16_t corner : face)
      if (corner < 0 || static_cast<size_t>(corner) >= mesh.vertices.size())
        __builtin_trap();

  const std::vector<uint8_t> bytes = encodeScene(mesh);
  SceneMesh back;
  if (!decodeScene(bytes, back) || back.vertices != mesh.vertices || back.faces != mesh.faces)
    __builtin_trap();
  SceneModel model;
  if (loadScene(model, inputAsFile(bytes.data(), bytes.size()), -20) != 0)
    __builtin_trap();
  const bool counts = model.lastVertex + 1 == report.vertices && model.lastFace + 1 == report.faces;
  freeScene(model);
  if (!counts)
    __builtin_trap();
  return 0;
}
