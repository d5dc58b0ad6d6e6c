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

// What the file holds besides the model's own triangles: faces of each
// facing and vertices another part (the sky) adds as they are.
struct FitReserve {
  std::array<size_t, 6> facings{};
  size_t vertices = 0;
};

struct FaceCount {
  size_t faces = 0;    // fillers included, none after the last real face
  size_t vertices = 0; // distinct vertices the triangles use
};
// What the file would hold for these triangles (all with area) and the
// reserve.
FaceCount countScene(const std::vector<MeshVertex>& vertices,
                     const std::vector<Triangle>& triangles, const FitReserve& reserve = {});

// Cutting stops past this many pieces: a model that needs more is past any
// fit, which six faces a triangle at most make of 32767.
constexpr size_t CUT_PIECES = 64 * 32767;
// The pieces all the cuts of one conversion may make, two or three seconds
// of cutting: a model whose simplified meshes keep cutting into hundreds of
// thousands of pieces could otherwise take every try the search has. Spent,
// the best fit found so far stands, or the model is refused.
constexpr size_t CUT_WORK = 3 * CUT_PIECES;

struct FitLimits {
  size_t maxFaces = 32767; // at most 32767
  double pieceSide = 0;    // no side longer, in file units (face_cutting.h); 0: any
  FitReserve reserve;
  size_t cutWork = CUT_WORK; // the first cut, of the whole model, is bounded by CUT_PIECES too
};

struct FitOutcome {
  bool simplified = false;
  bool clustered = false;    // meshopt_simplifySloppy, when the pieces would not join up
  double error = 0;          // relative to the model's size, as meshoptimizer gives it
  size_t leastFaces = 0;     // on failure: the fewest faces simplifying reached
  bool tooLarge = false;     // on failure: cut into pieces, the model is past any fit
  bool outOfCutWork = false; // on failure: its simplified meshes cut into too many pieces
  size_t piecesCut = 0;      // the cutting's work spent on the simplified meshes and before
  size_t cutTriangles = 0;   // triangles the cutting of large faces added
};

// Cuts the faces with a side past limits.pieceSide, and leaves the triangles
// as they are when they then fit maxFaces and 32767 vertices with the
// reserve; else welds equal positions and simplifies, keeping the model's
// shape as far as the count allows, each simplified mesh cut again, so that
// simplifying never leaves a face larger than the cutting does. False when
// even the most simplified mesh needs more faces than maxFaces
// (outcome.leastFaces), or the pieces alone would (outcome.tooLarge), or
// cutting the simplified meshes took all the work one model may take before
// one fitted (outcome.outOfCutWork).
bool fitScene(std::vector<MeshVertex>& vertices, std::vector<Triangle>& triangles,
              const FitLimits& limits, FitOutcome& outcome);

// The scene file's mesh: the vertices the triangles use, in order of first
// use, and the faces in rounds of six by facing with fillers. Returns the
// number of fillers.
size_t arrangeScene(const std::vector<MeshVertex>& vertices, const std::vector<Triangle>& triangles,
                    SceneMesh& mesh);
