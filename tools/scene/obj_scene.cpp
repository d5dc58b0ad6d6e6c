// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/scene/obj_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "tools/common/whole_file.h"
#include "tools/scene/obj_reader.h"
#include "tools/scene/scene_fit.h"
#include "tools/scene/scene_placement.h"

bool sceneFromObj(const std::string& path, const SceneOptions& options, SceneMesh& mesh,
                  SceneReport& report, std::string& error) {
  mesh = {};
  report = {};
  if (!std::isfinite(options.scale) || !(options.scale > 0)) {
    error = "the scale must be a finite number above 0";
    return false;
  }
  std::vector<uint8_t> bytes;
  if (!readWholeFile(path, MODEL_FILE_LIMIT, bytes, error))
    return false;
  const std::string kind = notAModel(bytes);
  if (!kind.empty()) {
    error =
        path + ": " + kind + ", not the text of a Wavefront OBJ model; give the model's .obj file";
    return false;
  }
  ObjModel model;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!readObjModel(text, options.scale, options.flipWinding, model, error)) {
    error = path + ": " + error;
    return false;
  }
  bytes = {};
  report.materialsIgnored = model.materialsIgnored;

  Placement placement;
  if (!placeModel(model.positions, model.triangles, options, placement, error)) {
    error = path + ": " + error;
    return false;
  }
  std::vector<Triangle> triangles;
  triangles.reserve(model.triangles.size());
  for (const Triangle& t : model.triangles) {
    if (faceFacing(placement.vertices[t[0]], placement.vertices[t[1]], placement.vertices[t[2]]) <
        0)
      ++report.flat;
    else
      triangles.push_back(t);
  }
  if (triangles.empty()) {
    error = path + ": no faces to make a scene of";
    return false;
  }
  report.repeated = static_cast<int>(std::min<size_t>(
      dropRepeats(placement.vertices, triangles) + model.repeatedTriangles, INT32_MAX));
  report.sourceTriangles = static_cast<int>(std::min<size_t>(triangles.size(), INT32_MAX));
  report.upHint = upAxisHint(model.positions, triangles, options.up);
  report.eye = placement.eye;
  report.floorFound = placement.floorFound;
  report.floorLevel = placement.floorLevel;

  FitOutcome fit;
  std::vector<MeshVertex> vertices = std::move(placement.vertices);
  if (!fitScene(vertices, triangles, static_cast<size_t>(options.maxFaces), fit)) {
    char why[400];
    if (fit.leastFaces <= static_cast<size_t>(SCENE_MAX_COUNT))
      std::snprintf(why, sizeof why,
                    "%s: simplified as far as it goes, the model still needs %zu faces with the "
                    "fillers that keep the shades in order, past --max-faces %d; give --max-faces "
                    "%zu or more",
                    path.c_str(), fit.leastFaces, options.maxFaces, fit.leastFaces);
    else
      std::snprintf(why, sizeof why,
                    "%s: simplified as far as it goes, the model still needs %zu faces with the "
                    "fillers that keep the shades in order; a scene file holds %d: decimate it "
                    "in a modelling program first",
                    path.c_str(), fit.leastFaces, SCENE_MAX_COUNT);
    error = why;
    return false;
  }
  report.simplified = fit.simplified;
  report.clustered = fit.clustered;
  report.simplifyError = fit.error;
  report.triangles = static_cast<int>(triangles.size());
  report.fillers = static_cast<int>(arrangeScene(vertices, triangles, mesh));
  report.vertices = static_cast<int>(mesh.vertices.size());
  report.faces = static_cast<int>(mesh.faces.size());
  for (size_t k = 0; k < 3; ++k) {
    report.low[k] = report.high[k] = 0;
    bool first = true;
    for (const MeshVertex& v : mesh.vertices) {
      const double c = k == 0 ? v.x : k == 1 ? v.y : v.z;
      report.low[k] = first ? c : std::min(report.low[k], c);
      report.high[k] = first ? c : std::max(report.high[k], c);
      first = false;
    }
  }
  return true;
}

std::string describeScene(const SceneReport& r) {
  char simplified[160] = "";
  if (r.simplified)
    std::snprintf(simplified, sizeof simplified,
                  " simplified to %d (its shape kept to %.2g%% of its size%s)", r.triangles,
                  r.simplifyError * 100,
                  r.clustered ? ", clustered: its pieces do not join up" : "");
  char repeated[64] = "";
  if (r.repeated > 0)
    std::snprintf(repeated, sizeof repeated, " and %d repeated", r.repeated);
  char text[600];
  std::snprintf(text, sizeof text,
                "%d triangles%s; %d vertices, %d faces (%d fillers, %d without area%s left out), "
                "bounds x %g..%g y %g..%g z %g..%g%s",
                r.sourceTriangles, simplified, r.vertices, r.faces, r.fillers, r.flat, repeated,
                r.low[0] + 0.0, r.high[0] + 0.0, r.low[1] + 0.0, r.high[1] + 0.0, r.low[2] + 0.0,
                r.high[2] + 0.0,
                r.materialsIgnored ? "; materials ignored (a scene has only its shades)" : "");
  return text;
}

std::string describeStart(const SceneReport& r, const SceneOptions& options) {
  const char up = options.up == UpAxis::Y ? 'y' : 'z';
  char floor[160] = "";
  if (options.start.eyeHeightGiven)
    std::snprintf(floor, sizeof floor, ", %g above %s at %c %g", options.start.eyeHeight + 0.0,
                  r.floorFound ? "the face straight under (or over) it"
                               : "the model's lowest point",
                  up, r.floorLevel + 0.0);
  char turned[64] = "";
  const double heading = std::fmod(options.start.heading, 360.0);
  if (heading != 0)
    std::snprintf(turned, sizeof turned, " turned %g degrees to the right", heading);
  char text[400];
  std::snprintf(text, sizeof text,
                "start: the eye at (%g, %g, %g) of the model%s, looking along %s%s", r.eye[0] + 0.0,
                r.eye[1] + 0.0, r.eye[2] + 0.0, floor, options.up == UpAxis::Y ? "-z" : "+y",
                turned);
  return text;
}
