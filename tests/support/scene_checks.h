// SPDX-License-Identifier: GPL-2.0-or-later
// Checks a scene file has to pass for the show: face numbers that match
// their facings, drawn sides that face the viewer, and a replay of a flight
// through the show's own motion code that keeps the viewer clear of faces.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/scene_model.h"
#include "tools/common/scene_file.h"

struct Vec {
  double x, y, z;
  Vec operator+(const Vec& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec operator-(const Vec& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vec operator*(double k) const { return {x * k, y * k, z * k}; }
};
double dot(const Vec& a, const Vec& b);
Vec cross(const Vec& a, const Vec& b);
double length(const Vec& v);

// Distance from p to the triangle abc.
double distanceToTriangle(const Vec& p, const Vec& a, const Vec& b, const Vec& c);
// Ray parameter of the hit, or a negative number when the ray misses.
double rayHit(const Vec& origin, const Vec& dir, const Vec& a, const Vec& b, const Vec& c);

// A face whose three corners are one vertex: the cull drops it, it only keeps
// the count.
bool isFiller(const std::array<int16_t, 3>& face);
// Corner k of a face in scene units (file units times scale).
Vec cornerOf(const SceneMesh& mesh, int16_t index, double scale);

struct FacingCheck {
  size_t fillers = 0;
  std::vector<size_t> withoutArea;
  std::vector<size_t> unaligned; // the drawn side looks along no single axis
  std::vector<size_t> misplaced; // face number mod 6 differs from the facing
};
// The show draws a face when (B - A) x (C - A) points away from the viewer, so
// the drawn side looks along its negative; its largest component gives the
// facing: 0 +x, 1 -x, 2 +y, 3 -y, 4 +z, 5 -z.
FacingCheck checkFacings(const SceneMesh& mesh, double scale);

struct RayProbe {
  bool hit = false;
  size_t face = 0;
  bool drawnSide = false; // the ray meets the side the show draws
};
// The first face a ray from `from` along `dir` meets (fillers skipped).
RayProbe castRay(const SceneMesh& mesh, const Vec& from, const Vec& dir, double scale);

// Nearest face to the viewer (the origin of view coordinates), fillers skipped.
double clearance(const SceneModel& model);
// A vertex within 2 of viewZ -200, where the projection's divisor vanishes.
bool vertexNearSingularity(const SceneModel& model);

struct ReplayFigures {
  double closest = 1e30;  // least clearance at any drawn frame
  int frames = 0;         // the first frame included
  int longestNearRun = 0; // most frames in a row with a vertex near the singularity
};
// Plays keys through applyCommand and transformVertices as the scene loop
// does, measuring every drawn frame.
ReplayFigures replayFlight(SceneModel& model, const std::vector<uint8_t>& keys);
