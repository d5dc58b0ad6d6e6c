// SPDX-License-Identifier: GPL-2.0-or-later
// A top view of a flight over the scene's plan: the scene's faces seen from
// above (the level ones filled, lighter where they lie over one another, the
// steep ones as lines), the path as a line, the start, the marks and the end
// as symbols. The viewer's first heading (+z) points up, its right (+x) right.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/scene_model.h"
#include "tools/fly/flight_path.h"

struct MapColour {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  friend bool operator==(const MapColour&, const MapColour&) = default;
};

constexpr MapColour MAP_BACKGROUND{20, 22, 30};
constexpr MapColour MAP_FLOOR{52, 58, 72}; // one level face; each one below it adds FLOOR_LAYER
constexpr int MAP_FLOOR_LAYER = 14;
constexpr int MAP_FLOOR_LAYERS = 5; // no lighter past this many
constexpr MapColour MAP_WALL{150, 156, 172};
constexpr MapColour MAP_PATH{255, 190, 40};
constexpr MapColour MAP_START{60, 220, 90}; // a filled square
constexpr MapColour MAP_END{235, 60, 60};   // a smaller filled square
constexpr MapColour MAP_MARK{235, 90, 235}; // a ring around the spot
constexpr int MAP_MARK_RADIUS = 7;          // the ring's middle, in pixels
constexpr int MAP_MARGIN = 24;
constexpr int MAP_LONGEST_SIDE = 1024;

struct SceneTriangle {
  PathPoint a, b, c;
};

struct FlightMap {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb; // rows top first
  double scale = 1.0;       // pixels per scene unit
  double minX = 0.0;        // the scene x at the left margin
  double maxZ = 0.0;        // the scene z at the top margin
};

struct MapPixel {
  int x = 0;
  int y = 0;
};

// The scene's faces where loadScene put them, before any turn.
std::vector<SceneTriangle> sceneTriangles(const SceneModel& model);

// The map of everything, scaled so that the faces and the path fit within
// longestSide pixels (margins included).
FlightMap drawFlightMap(const std::vector<SceneTriangle>& faces, const FlightPath& path,
                        int longestSide = MAP_LONGEST_SIDE);

// The pixel a scene point (seen from above) falls in.
MapPixel mapPixelOf(const FlightMap& map, double x, double z);
MapColour mapColourAt(const FlightMap& map, int x, int y);

// Through SafeFile, as a PNG. False with "PATH: reason".
bool writeFlightMap(const std::string& file, const FlightMap& map, std::string& error);
