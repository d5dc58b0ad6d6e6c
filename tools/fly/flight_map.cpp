// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/fly/flight_map.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/files/png_files.h"

namespace {

// Past this a corner is not drawn (nor framed): no scene file the show can
// use comes near it, and so a hostile one cannot make the map's arithmetic
// overflow.
constexpr double FAR_AWAY = 1e12;

// A NaN coordinate fails these comparisons too, so it is refused along with the far ones.
bool usable(const PathPoint& p) {
  return std::fabs(p.x) <= FAR_AWAY && std::fabs(p.y) <= FAR_AWAY && std::fabs(p.z) <= FAR_AWAY;
}

bool usable(const SceneTriangle& f) {
  return usable(f.a) && usable(f.b) && usable(f.c);
}

struct Point2 {
  double x = 0.0;
  double y = 0.0;
};

struct Canvas {
  FlightMap& map;

  // Scene z grows upwards on the map while rows grow downwards, hence maxZ - z: a point at maxZ
  // lands on row MAP_MARGIN. Height (y) is dropped.
  Point2 at(const PathPoint& p) const {
    return {MAP_MARGIN + (p.x - map.minX) * map.scale, MAP_MARGIN + (map.maxZ - p.z) * map.scale};
  }

  // Clipping happens here, so lines, squares and rings may run over the map's edge without checks
  // of their own.
  void put(int x, int y, MapColour colour) {
    if (x < 0 || y < 0 || x >= map.width || y >= map.height)
      return;
    uint8_t* pixel = &map.rgb[(static_cast<size_t>(y) * static_cast<size_t>(map.width) +
                               static_cast<size_t>(x)) *
                              3];
    pixel[0] = colour.r;
    pixel[1] = colour.g;
    pixel[2] = colour.b;
  }

  // Pixels within `reach` of the line from a to b (0: the pixels it passes).
  void line(Point2 a, Point2 b, int reach, MapColour colour) {
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    // Two samples per pixel of length leave no gaps: a length of 3.2 gives 7 steps. The minimum of
    // 1 keeps the division below valid when both ends coincide, and then a single spot is drawn.
    const int steps = std::max(1, static_cast<int>(std::ceil(length * 2.0)));
    for (int i = 0; i <= steps; ++i) {
      const double t = static_cast<double>(i) / steps;
      const int x = static_cast<int>(std::floor(a.x + (b.x - a.x) * t));
      const int y = static_cast<int>(std::floor(a.y + (b.y - a.y) * t));
      for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
          put(x + dx, y + dy, colour);
    }
  }

  void square(Point2 centre, int half, MapColour colour) {
    const int x = static_cast<int>(std::floor(centre.x));
    const int y = static_cast<int>(std::floor(centre.y));
    for (int dy = -half; dy <= half; ++dy)
      for (int dx = -half; dx <= half; ++dx)
        put(x + dx, y + dy, colour);
  }

  void ring(Point2 centre, MapColour colour) {
    const int x = static_cast<int>(std::floor(centre.x));
    const int y = static_cast<int>(std::floor(centre.y));
    const int outer = MAP_MARK_RADIUS + 1;
    for (int dy = -outer; dy <= outer; ++dy)
      for (int dx = -outer; dx <= outer; ++dx) {
        // With a radius of 7 this keeps distances from 6 to 8, a band about three pixels wide,
        // which is why the loops reach one pixel past the radius.
        const double d = std::hypot(dx, dy);
        if (d >= MAP_MARK_RADIUS - 1.0 && d <= MAP_MARK_RADIUS + 1.0)
          put(x + dx, y + dy, colour);
      }
  }
};

// Steep faces (more than 60 degrees from level) show as lines from above.
bool isSteep(const SceneTriangle& f, bool& degenerate) {
  // The cross product of two edges is the face's normal. Its angle from the vertical equals the
  // face's slope, and cos 60° is 0.5, so comparing squares against 0.25 needs no square root or
  // normalising.
  const double ux = f.b.x - f.a.x, uy = f.b.y - f.a.y, uz = f.b.z - f.a.z;
  const double vx = f.c.x - f.a.x, vy = f.c.y - f.a.y, vz = f.c.z - f.a.z;
  const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
  const double squared = nx * nx + ny * ny + nz * nz;
  degenerate = !(squared > 0.0);
  return ny * ny < 0.25 * squared;
}

// Adds one to every pixel whose centre lies in the triangle.
void countTriangle(std::vector<uint16_t>& layers, int width, int height, Point2 a, Point2 b,
                   Point2 c) {
  const double top = std::min({a.y, b.y, c.y});
  const double bottom = std::max({a.y, b.y, c.y});
  // Rows count by their centres at row + 0.5: a top at 10.2 starts with row 10 (centre 10.5), one
  // at 10.6 with row 11. Clamping to the map keeps the indexing below in range.
  const int firstRow = std::max(0, static_cast<int>(std::ceil(top - 0.5)));
  const int lastRow = std::min(height - 1, static_cast<int>(std::floor(bottom - 0.5)));
  const Point2 corners[3] = {a, b, c};
  for (int row = firstRow; row <= lastRow; ++row) {
    const double y = row + 0.5;
    double left = std::numeric_limits<double>::infinity();
    double right = -left;
    for (int e = 0; e < 3; ++e) {
      const Point2 p = corners[e];
      const Point2 q = corners[(e + 1) % 3];
      // Both ends of an edge are included, so a centre exactly on an edge shared by two faces is
      // counted for both.
      if ((p.y <= y && q.y >= y) || (q.y <= y && p.y >= y)) {
        // A level edge lying on the row would divide by zero, so it gives both of its ends as the
        // span instead of one crossing.
        const double x =
            p.y == q.y ? std::min(p.x, q.x) : p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y);
        const double x2 = p.y == q.y ? std::max(p.x, q.x) : x;
        left = std::min(left, x);
        right = std::max(right, x2);
      }
    }
    const int first = std::max(0, static_cast<int>(std::ceil(left - 0.5)));
    const int last = std::min(width - 1, static_cast<int>(std::floor(right - 0.5)));
    for (int column = first; column <= last; ++column) {
      uint16_t& n = layers[static_cast<size_t>(row) * static_cast<size_t>(width) +
                           static_cast<size_t>(column)];
      // The count stops at its maximum, since wrapping to 0 would make the pixel look as if no
      // face covered it.
      if (n < UINT16_MAX)
        ++n;
    }
  }
}

// Expects at least one layer. One layer gives MAP_FLOOR itself, three add 28 to each component (52
// becomes 80), and from five on the addition stays at 56.
MapColour floorColour(int layers) {
  const int extra = MAP_FLOOR_LAYER * (std::min(layers, MAP_FLOOR_LAYERS) - 1);
  auto lift = [extra](uint8_t v) { return static_cast<uint8_t>(std::min(255, v + extra)); };
  return {lift(MAP_FLOOR.r), lift(MAP_FLOOR.g), lift(MAP_FLOOR.b)};
}

void frame(FlightMap& map, const std::vector<SceneTriangle>& faces, const FlightPath& path,
           int longestSide) {
  double minX = 0.0, maxX = 0.0, minZ = 0.0, maxZ = 0.0; // the start is always on the map
  auto take = [&](const PathPoint& p) {
    if (!usable(p))
      return;
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minZ = std::min(minZ, p.z);
    maxZ = std::max(maxZ, p.z);
  };
  for (const SceneTriangle& f : faces) {
    // A face with one unusable corner is left out whole, as in drawing, so its other corners don't
    // stretch the map for something never shown.
    if (!usable(f))
      continue;
    take(f.a);
    take(f.b);
    take(f.c);
  }
  for (const PathPoint& p : path.points)
    take(p);
  // The lower bound of 1 keeps the scale finite when there are no faces and the path never leaves
  // the start.
  const double extent = std::max({maxX - minX, maxZ - minZ, 1.0});
  // One scale serves both axes, so shapes keep their proportions. With longestSide 1024, 976
  // pixels lie inside the margins; an extent of 1952 by 976 units gets scale 0.5 and a map of 1024
  // by 536.
  const int inside = std::max(1, longestSide - 2 * MAP_MARGIN);
  map.scale = inside / extent;
  map.minX = minX;
  map.maxZ = maxZ;
  auto side = [&](double units) {
    // Rounding up could add a pixel when the product lands just above a whole number; the minimum
    // keeps the longer side within the limit.
    return std::min(inside, static_cast<int>(std::ceil(units * map.scale))) + 2 * MAP_MARGIN;
  };
  map.width = side(maxX - minX);
  map.height = side(maxZ - minZ);
  map.rgb.resize(static_cast<size_t>(map.width) * static_cast<size_t>(map.height) * 3);
}

} // namespace

std::vector<SceneTriangle> sceneTriangles(const SceneModel& model) {
  std::vector<SceneTriangle> faces;
  auto point = [](const SceneVertex* v) { return PathPoint{v->x, v->y, v->z}; };
  // lastFace is an index, not a count, so it is included; a negative value gives an empty list.
  for (int32_t i = 0; i <= model.lastFace; ++i) {
    const SceneFace& face = model.faces[i];
    faces.push_back({point(face.corners[0]), point(face.corners[1]), point(face.corners[2])});
  }
  return faces;
}

// Framing comes first because it sets the scale and allocates the pixels that all drawing relies
// on. After that, later layers cover earlier ones: background, level faces, steep faces, path,
// start, end and marks.
FlightMap drawFlightMap(const std::vector<SceneTriangle>& faces, const FlightPath& path,
                        int longestSide) {
  FlightMap map;
  frame(map, faces, path, longestSide);
  Canvas canvas{map};
  for (int y = 0; y < map.height; ++y)
    for (int x = 0; x < map.width; ++x)
      canvas.put(x, y, MAP_BACKGROUND);

  std::vector<uint16_t> layers(static_cast<size_t>(map.width) * static_cast<size_t>(map.height));
  // Steep faces wait here until the floor is coloured, which would otherwise paint over their
  // lines. The pointers refer to the caller's list, which outlives this call.
  std::vector<const SceneTriangle*> walls;
  for (const SceneTriangle& f : faces) {
    if (!usable(f))
      continue;
    bool degenerate = false;
    if (isSteep(f, degenerate)) {
      if (!degenerate)
        walls.push_back(&f);
      continue;
    }
    countTriangle(layers, map.width, map.height, canvas.at(f.a), canvas.at(f.b), canvas.at(f.c));
  }
  for (int y = 0; y < map.height; ++y)
    for (int x = 0; x < map.width; ++x)
      if (const int n = layers[static_cast<size_t>(y) * static_cast<size_t>(map.width) +
                               static_cast<size_t>(x)])
        canvas.put(x, y, floorColour(n));
  for (const SceneTriangle* f : walls) {
    canvas.line(canvas.at(f->a), canvas.at(f->b), 0, MAP_WALL);
    canvas.line(canvas.at(f->b), canvas.at(f->c), 0, MAP_WALL);
    canvas.line(canvas.at(f->c), canvas.at(f->a), 0, MAP_WALL);
  }

  // A segment needs both of its ends usable, so an unusable point leaves a gap in the line. Reach
  // 1 makes the path three pixels wide.
  for (size_t i = 1; i < path.points.size(); ++i)
    if (usable(path.points[i - 1]) && usable(path.points[i]))
      canvas.line(canvas.at(path.points[i - 1]), canvas.at(path.points[i]), 1, MAP_PATH);
  // The start square is 11 pixels wide and the end square 7, drawn on top, so both can be seen
  // when a flight ends where it began.
  canvas.square(canvas.at(PathPoint{}), 5, MAP_START);
  if (usable(path.end))
    canvas.square(canvas.at(path.end), 3, MAP_END);
  for (const PathPoint& mark : path.marks)
    if (usable(mark))
      canvas.ring(canvas.at(mark), MAP_MARK);
  return map;
}

// Must stay the same formula as Canvas::at with its floor, or lookups would miss what was drawn.
// The result isn't clipped and can lie outside the map.
MapPixel mapPixelOf(const FlightMap& map, double x, double z) {
  return {static_cast<int>(std::floor(MAP_MARGIN + (x - map.minX) * map.scale)),
          static_cast<int>(std::floor(MAP_MARGIN + (map.maxZ - z) * map.scale))};
}

MapColour mapColourAt(const FlightMap& map, int x, int y) {
  // Outside the map the answer is black (0, 0, 0), which differs from MAP_BACKGROUND.
  if (x < 0 || y < 0 || x >= map.width || y >= map.height)
    return {};
  const uint8_t* pixel =
      &map.rgb[(static_cast<size_t>(y) * static_cast<size_t>(map.width) + static_cast<size_t>(x)) *
               3];
  return {pixel[0], pixel[1], pixel[2]};
}

bool writeFlightMap(const std::string& file, const FlightMap& map, std::string& error) {
  return writePng(file, map.width, map.height, map.rgb.data(), error);
}
