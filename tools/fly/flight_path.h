// SPDX-License-Identifier: GPL-2.0-or-later
// Where the viewer goes in a flight, in the scene's coordinates as loaded
// (the file's units times 20): it starts at the origin looking along +z,
// with +x to its right and +y below it, as the show's scene loop starts.
#pragma once

#include <cstdint>
#include <vector>

struct PathPoint {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

struct FlightPath {
  std::vector<PathPoint> points; // the start, then where each move took the viewer
  std::vector<PathPoint> marks;  // where the viewer stood at each mark
  PathPoint end;                 // where the flight ends
};

// The path of a stream as the show's scene plays it: each byte's move or
// turn from the command table, up to and with the third mark.
FlightPath pathOfFlight(const std::vector<uint8_t>& stream);
