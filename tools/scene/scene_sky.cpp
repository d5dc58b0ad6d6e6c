// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/scene/scene_sky.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Room between the model and the sky: a tenth of the model's size, and at
// least a few moves (5 file units each).
constexpr double ROOM_SHARE = 0.1;
constexpr double LEAST_ROOM = 20;
// The show's projection looks from 16 file units behind the origin.
constexpr double EYE_BEHIND = 16;

} // namespace

Sky skyAround(std::array<double, 3> low, std::array<double, 3> high, double square) {
  Sky sky;
  low[2] = std::min(low[2], -EYE_BEHIND);
  for (size_t k = 0; k < 3; ++k) {
    low[k] = std::min(low[k], 0.0);
    high[k] = std::max(high[k], 0.0);
  }
  double size = 0;
  for (size_t k = 0; k < 3; ++k)
    size = std::max(size, high[k] - low[k]);
  const double room = std::max(LEAST_ROOM, ROOM_SHARE * size);
  std::array<int, 3> cells{};
  for (size_t k = 0; k < 3; ++k) {
    low[k] -= room;
    high[k] += room;
    cells[k] = std::max(1, static_cast<int>(std::ceil((high[k] - low[k]) / square)));
  }
  sky.low = low;
  sky.high = high;
  // Grid points by their numbers along the three axes, so that walls that
  // meet share their corners.
  std::map<std::array<int, 3>, uint32_t> numbered;
  auto vertex = [&](const std::array<int, 3>& at) {
    auto [it, added] = numbered.try_emplace(at, static_cast<uint32_t>(sky.vertices.size()));
    if (added) {
      std::array<float, 3> p{};
      for (size_t k = 0; k < 3; ++k)
        p[k] = static_cast<float>(low[k] + (high[k] - low[k]) * at[k] / cells[k]);
      sky.vertices.push_back({p[0], p[1], p[2]});
    }
    return it->second;
  };
  for (size_t axis = 0; axis < 3; ++axis) {
    const size_t u = (axis + 1) % 3, v = (axis + 2) % 3;
    for (const int side : {0, cells[axis]}) {
      // The wall at the low end is seen from the inside looking toward -axis:
      // its drawn side looks +axis.
      const int looks = static_cast<int>(axis) * 2 + (side == 0 ? 0 : 1);
      for (int i = 0; i < cells[u]; ++i)
        for (int j = 0; j < cells[v]; ++j) {
          std::array<std::array<int, 3>, 4> corner{};
          for (size_t c = 0; c < 4; ++c) {
            corner[c][axis] = side;
            corner[c][u] = i + (c == 1 || c == 2 ? 1 : 0);
            corner[c][v] = j + (c >= 2 ? 1 : 0);
          }
          const uint32_t a = vertex(corner[0]), b = vertex(corner[1]), c = vertex(corner[2]),
                         d = vertex(corner[3]);
          Triangle first{a, b, c}, second{a, c, d};
          if (faceFacing(sky.vertices[a], sky.vertices[b], sky.vertices[c]) != looks) {
            std::swap(first[1], first[2]);
            std::swap(second[1], second[2]);
          }
          sky.triangles.push_back(first);
          sky.triangles.push_back(second);
        }
    }
  }
  return sky;
}

FitReserve skyReserve(const Sky& sky) {
  FitReserve reserve;
  for (const Triangle& t : sky.triangles) {
    const int facing = faceFacing(sky.vertices[t[0]], sky.vertices[t[1]], sky.vertices[t[2]]);
    if (facing >= 0)
      ++reserve.facings[static_cast<size_t>(facing)];
  }
  reserve.vertices = sky.vertices.size();
  return reserve;
}
