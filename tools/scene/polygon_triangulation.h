// SPDX-License-Identifier: GPL-2.0-or-later
// One planar polygon of a model, convex or not, cut into triangles by ear
// clipping.
#pragma once

#include <array>
#include <vector>

using Point3 = std::array<double, 3>;

// The triangles of a polygon of any number of corners, n - 2 of them; they
// keep the polygon's own winding. Corner numbers index `corners`. A polygon
// that crosses itself, or has no area, is fanned from where the cutting
// stopped.
std::vector<std::array<int, 3>> triangulatePolygon(const std::vector<Point3>& corners);
