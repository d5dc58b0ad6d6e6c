// A Wavefront OBJ model made into the show's scene file: triangulated, turned
// into the show's axes, wound for its cull and ordered for its shades.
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
  double scale = 1.0; // file units per OBJ unit
  UpAxis up = UpAxis::Y;
  bool flipWinding = false; // for models wound clockwise, or seen from inside
};

constexpr int SCENE_MAX_COUNT = 32767; // both counts are signed 16-bit

struct SceneReport {
  int vertices = 0;
  int faces = 0;               // as written, fillers included
  int fillers = 0;             // one-vertex faces that keep face number mod 6 on its facing
  int flat = 0;                // triangles without area, left out
  std::array<double, 3> low{}; // bounds in file units, the show's axes
  std::array<double, 3> high{};
};

using Point3 = std::array<double, 3>;

// Ear clipping of one planar polygon, convex or not; the triangles keep the
// polygon's own winding. Corner numbers index `corners`.
std::vector<std::array<int, 3>> triangulatePolygon(const std::vector<Point3>& corners);

// Which way a triangle's drawn side looks in the show's axes, as the
// generator numbers it: 0 +x, 1 -x, 2 +y, 3 -y, 4 +z, 5 -z (the largest
// component decides); -1 for a triangle without area.
int faceFacing(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c);

// False with a reason when the file cannot be read or the scene would not
// fit the file's counts.
bool sceneFromObj(const std::string& path, const SceneOptions& options, SceneMesh& mesh,
                  SceneReport& report, std::string& error);

// The report line: vertices, faces, bounds.
std::string describeScene(const SceneReport& report);
