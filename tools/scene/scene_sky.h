// SPDX-License-Identifier: GPL-2.0-or-later
// The sky: a box round the model and the viewer's start, its walls drawn on
// the inside, in pieces as small as the show draws well. The show never
// clears its screen between frames, so wherever no face covers a pixel old
// frames show through; inside the sky every view meets a wall.
#pragma once

#include <array>
#include <vector>

#include "tools/common/scene_file.h"
#include "tools/scene/scene_fit.h"

struct Sky {
  std::vector<MeshVertex> vertices;
  std::vector<Triangle> triangles; // numbered within vertices
  std::array<double, 3> low{};     // the box, file units, the show's axes
  std::array<double, 3> high{};
};

// The box round low..high (the model's bounds in file units and the show's
// axes) and the eye at the origin, with room round them; walls in squares
// of at most `square` file units, each two triangles, the corners on the
// box's edges shared by the walls that meet there.
Sky skyAround(std::array<double, 3> low, std::array<double, 3> high, double square);

// What the sky adds to the file, for the fit.
FitReserve skyReserve(const Sky& sky);
