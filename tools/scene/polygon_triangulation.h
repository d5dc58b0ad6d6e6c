// SPDX-License-Identifier: GPL-2.0-or-later
// One planar polygon of a model, convex or not, cut into triangles by ear
// clipping.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

using Point3 = std::array<double, 3>;

// The triangles of a polygon of any number of corners, n - 2 of them; they
// keep the polygon's own winding. Corner numbers index `corners`. A polygon
// that crosses itself, or has no area, is fanned from where the cutting
// stopped.
//
// A polygon of n corners takes about n log n steps, one that winds over
// itself in many places more; with workLeft, the steps come off it, and a
// polygon that would take more than are left gives no triangles at all.
std::vector<std::array<int, 3>> triangulatePolygon(const std::vector<Point3>& corners,
                                                   uint64_t* workLeft = nullptr);
