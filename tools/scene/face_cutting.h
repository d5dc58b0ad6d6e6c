// SPDX-License-Identifier: GPL-2.0-or-later
// Faces cut to the size the show draws well. A face much larger than the
// viewer's moves is drawn wrong by the show: a corner behind the viewer is
// projected as it lies (past viewZ -200 not at all) and the near clip
// interpolates between that and the corners in front, which leaves holes;
// and the order by summed corner depth puts large faces over nearer small
// ones. The show's own walls are cut into pieces of at most 1600 scene units
// a side; a model's triangles are cut as far.
#pragma once

#include <cstddef>
#include <vector>

#include "tools/common/scene_file.h"
#include "tools/scene/scene_fit.h"

// The longest side a triangle keeps, in file units: a piece of the show's
// own walls (1600 scene units).
constexpr double PIECE_SIDE_LIMIT = 80;

// The plane across the view 150 scene units behind the start, in file units.
// A face that crosses the near plane is clipped between the screen
// positions of its corners, and a corner 200 scene units behind the viewer
// or more is not projected at all: from there the clip misses the near
// plane, and the bottom of the first frame stays black where a ground runs
// on under the viewer. Corners on this plane are projected.
constexpr double START_CUT_Z = -7.5;

// What cutting may still add, in triangles, over all the cuts of one
// conversion: each simplified mesh is cut again, and a model whose
// simplified meshes keep cutting into many pieces is bounded as a whole.
struct CutWork {
  size_t piecesLeft = 0;
};

enum class CutResult {
  Done,
  TooManyPieces, // the pieces would pass the limit given
  OutOfWork,     // the cut would take more than the work left
};

// Cuts every side longer than limit at its middle, longest first, in every
// triangle that has it, so that no corner comes to lie inside another
// triangle's side; the new corners are added to vertices. A side whose
// middle, in floats, does not halve it (far from the origin) stays as it is.
// Short of Done, the triangles and vertices are left as they were.
CutResult cutLargeFaces(std::vector<MeshVertex>& vertices, std::vector<Triangle>& triangles,
                        double limit, size_t pieceLimit, CutWork& work);

// Cuts every triangle that crosses the plane z = at (the show's axes) along
// it, each side cut once for all the triangles that have it.
void cutAlongPlane(std::vector<MeshVertex>& vertices, std::vector<Triangle>& triangles, double at);

// Both: along the start's plane, then to pieceSide, as cutLargeFaces.
CutResult cutForTheShow(std::vector<MeshVertex>& vertices, std::vector<Triangle>& triangles,
                        double pieceSide, size_t pieceLimit, CutWork& work);
