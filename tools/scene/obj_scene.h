// A Wavefront OBJ model made into the show's scene file: triangulated, turned
// into the show's axes, wound for its cull and ordered for its shades.
//
// The model is read as untrusted: at most MODEL_FILE_LIMIT bytes, no file it
// names is opened (materials are ignored), and every coordinate, index and
// face is checked, a fault named with its line.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "scene_file.h"

enum class UpAxis {
  Y, // x right, y up, the front seen looking along -z (most exporters)
  Z  // x right, z up, the front seen looking along +y
};

struct SceneOptions {
  double scale = 1.0; // file units per OBJ unit; finite and above 0
  UpAxis up = UpAxis::Y;
  bool flipWinding = false; // for models wound clockwise, or seen from inside
};

struct SceneReport {
  int vertices = 0;
  int faces = 0;                 // as written, fillers included
  int fillers = 0;               // one-vertex faces that keep face number mod 6 on its facing
  int flat = 0;                  // triangles without area, left out
  bool materialsIgnored = false; // the model names material files or materials
  std::array<double, 3> low{};   // bounds in file units, the show's axes
  std::array<double, 3> high{};
};

using Point3 = std::array<double, 3>;

// Ear clipping of one planar polygon, convex or not, of any number of
// corners; the triangles keep the polygon's own winding. Corner numbers index
// `corners`.
std::vector<std::array<int, 3>> triangulatePolygon(const std::vector<Point3>& corners);

// False with "PATH: reason" (a fault in the model with "line N: ") when the
// file cannot be read, holds what is not a model, or the scene would not
// fit the file's counts.
bool sceneFromObj(const std::string& path, const SceneOptions& options, SceneMesh& mesh,
                  SceneReport& report, std::string& error);

// The report line: vertices, faces, bounds, and whether materials were ignored.
std::string describeScene(const SceneReport& report);
