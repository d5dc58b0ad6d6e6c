// SPDX-License-Identifier: GPL-2.0-or-later
// A Wavefront OBJ model made into the show's scene file: triangulated, placed
// against the viewer, turned into the show's axes, simplified until it fits
// the file, wound for its cull and ordered for its shades.
//
// The model is read as untrusted: at most MODEL_FILE_LIMIT bytes, no file it
// names is opened (materials are ignored), and every coordinate, index and
// face is checked, a fault named with its line.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/common/scene_file.h"
#include "tools/scene/polygon_triangulation.h"

enum class UpAxis {
  Y, // x right, y up, the front seen looking along -z (most exporters)
  Z  // x right, z up, the front seen looking along +y
};

// Where the viewer starts against the model. All in the model's own axes and
// units (before --scale).
struct StartPlace {
  Point3 offset{0, 0, 0}; // added to every coordinate of the model
  bool eyeHeightGiven = false;
  double eyeHeight = 0; // the eye this far above the floor under it
  double heading = 0;   // degrees, turning right seen from above; 0 looks along the front
};

struct SceneOptions {
  double scale = 1.0; // file units per OBJ unit; finite and above 0
  UpAxis up = UpAxis::Y;
  bool flipWinding = false;       // for models wound clockwise, or seen from inside
  int maxFaces = SCENE_MAX_COUNT; // faces written, fillers included
  StartPlace start;
  bool sky = false; // the model wrapped in a box seen from inside (scene_sky.h)
};

struct SceneReport {
  int sourceTriangles = 0;  // triangles with area the model is made of
  int triangles = 0;        // as written: after simplification
  bool simplified = false;  // by meshopt_simplify
  bool clustered = false;   // by meshopt_simplifySloppy: the model's pieces would not join
  double simplifyError = 0; // the deviation simplifying reached, as part of the model's size
  int vertices = 0;
  int faces = 0;                 // as written, fillers included
  int fillers = 0;               // one-vertex faces that keep face number mod 6 on its facing
  int flat = 0;                  // triangles without area, left out
  int repeated = 0;              // triangles repeating one before them, left out
  bool materialsIgnored = false; // the model names material files or materials
  std::array<double, 3> low{};   // bounds of the model in its own axes and units
  std::array<double, 3> high{};
  int cut = 0;             // triangles the cutting of large faces added
  int skyTriangles = 0;    // of the sky, when asked for
  Point3 eye{};            // where the viewer stands, in the model's own axes and units
  bool floorFound = false; // --eye-height found a face straight above or below the eye
  double floorLevel = 0;   // the height of the floor along the model's up axis
  std::string upHint;      // "" or why the model may have its up axis along another axis
};

// False with "PATH: reason" (a fault in the model with "line N: ") when the
// file cannot be read, holds what is not a model, or the scene cannot be made
// to fit the file's counts; the reason then names the option that would.
bool sceneFromObj(const std::string& path, const SceneOptions& options, SceneMesh& mesh,
                  SceneReport& report, std::string& error);

// The report line: triangles (and what cutting and simplifying made of
// them), vertices, faces, fillers, bounds, and whether materials were
// ignored.
std::string describeScene(const SceneReport& report);
// How far one move and one turn of the flight go against the model.
std::string describeSteps(const SceneReport& report, const SceneOptions& options);
// Where the viewer starts, in the model's own terms.
std::string describeStart(const SceneReport& report, const SceneOptions& options);
