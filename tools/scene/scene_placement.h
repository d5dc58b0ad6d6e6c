// SPDX-License-Identifier: GPL-2.0-or-later
// The model placed against the viewer, who stands at the scene's origin and
// looks along +z: moved by --offset, raised to --eye-height above the floor
// under the eye, turned by --heading, scaled and turned into the show's axes
// (x right, y down, z ahead).
#pragma once

#include <string>
#include <vector>

#include "tools/scene/obj_scene.h"
#include "tools/scene/scene_fit.h"

struct Placement {
  std::vector<MeshVertex> vertices; // file units, the show's axes
  Point3 eye{};                     // where the viewer stands, model axes and units
  bool floorFound = false;
  double floorLevel = 0; // along the model's up axis, model units
};

// The model's own coordinates in the show's axes, unscaled.
Point3 showAxes(const Point3& p, UpAxis up);

// False with the reason, naming the option, when the placement puts a
// coordinate past what the show's coordinates hold.
bool placeModel(const std::vector<Point3>& positions, const std::vector<Triangle>& triangles,
                const SceneOptions& options, Placement& placement, std::string& error);

// "" or a hint that the model's up axis may be another than the one given:
// the model is flattest along that axis and most of its area faces along it,
// as a terrain, a town or a floor plan does.
std::string upAxisHint(const std::vector<Point3>& positions, const std::vector<Triangle>& triangles,
                       UpAxis up);
