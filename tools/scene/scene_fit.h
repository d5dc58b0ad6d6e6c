// SPDX-License-Identifier: GPL-2.0-or-later
// Fitting a mesh into the scene file. The show shades a face by its number
// mod 6, so faces go out in rounds of six, one of each facing, and a facing
// that has run out takes a one-vertex filler: a model whose faces mostly look
// one way needs nearly six faces a triangle. What does not fit is simplified
// with meshoptimizer until the faces with their fillers do.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/common/scene_file.h"

using Triangle = std::array<uint32_t, 3>;

// Which way a triangle's drawn side looks in the show's axes: 0 +x, 1 -x,
// 2 +y, 3 -y, 4 +z, 5 -z (its largest component decides); -1 without area.
int faceFacing(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c);

// Leaves out the triangles that repeat one before them: the same three
// positions in the same turn (a twin wound the other way shows the other
// side and stays). Returns how many went.
size_t dropRepeats(const std::vector<MeshVertex>& vertices, std::vector<Triangle>& triangles);

struct FaceCount {
  size_t faces = 0;    // fillers included, none after the last real face
  size_t vertices = 0; // distinct vertices the triangles use
};
// What the file would hold for these triangles (all with area).
FaceCount countScene(const std::vector<MeshVertex>& vertices,
                     const std::vector<Triangle>& triangles);

struct FitOutcome {
  bool simplified = false;
  bool clustered = false; // meshopt_simplifySloppy, when the pieces would not join up
  double error = 0;       // relative to the model's size, as meshoptimizer gives it
  size_t leastFaces = 0;  // on failure: the fewest faces simplifying reached
};

// Leaves the triangles as they are when they fit maxFaces (at most 32767) and
// 32767 vertices; else welds equal positions and simplifies, keeping the
// model's shape as far as the count allows. False when even the most
// simplified mesh needs more faces than maxFaces (outcome.leastFaces).
bool fitScene(std::vector<MeshVertex>& vertices, std::vector<Triangle>& triangles, size_t maxFaces,
              FitOutcome& outcome);

// The scene file's mesh: the vertices the triangles use, in order of first
// use, and the faces in rounds of six by facing with fillers. Returns the
// number of fillers.
size_t arrangeScene(const std::vector<MeshVertex>& vertices, const std::vector<Triangle>& triangles,
                    SceneMesh& mesh);
