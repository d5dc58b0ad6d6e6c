// SPDX-License-Identifier: GPL-2.0-or-later
// Hollow space carved out of rock and meshed for the show: boxes of air and
// of rock on a grid of scene units, their walls cut into short pieces so that
// the show's order by summed corner depth holds, wound for its cull and
// numbered so that face number mod 6 is the facing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "tools/common/scene_file.h"

constexpr int SCENE_FILE_SCALE = 20; // scene units per file unit, as the show loads it
constexpr int FACE_SHADES = 6;       // face number mod 6 picks the shade

// Which way a face's drawn side looks, in scene coordinates; the face number
// mod 6 equals this, so every orientation keeps one shade.
enum FaceFacing : int {
  FACING_PLUS_X,
  FACING_MINUS_X,
  FACING_PLUS_Y,  // looks down: ceilings
  FACING_MINUS_Y, // looks up: floors
  FACING_PLUS_Z,
  FACING_MINUS_Z,
};

// Pieces of wall stay short, so that the show's order by summed corner depth
// puts near pieces over far ones: every plane is cut on lines CUT_SPACING
// apart and no piece grows longer than TILE; round what stands in the air the
// lines come FINE_SPACING apart and pieces stay shorter, each kind of rock as
// far round it (margin) and as short (tile) as its views need.
constexpr int CUT_SPACING = 1200;
constexpr int TILE = 1600;
constexpr int FINE_SPACING = 200;
constexpr int FINE_MARGIN = 600;
constexpr int FINE_TILE = 600;

using Point = std::array<int, 3>; // scene units

struct Box {
  Point low;
  Point high;
};

// The scene's faces as they are made: every vertex on the half grid (50 off
// the 100-unit grid the viewer moves on), one record for each position.
class MeshBuilder {
public:
  int vertex(const Point& p);

  // The show draws A -> B -> C when it runs clockwise on the screen, which is
  // when (B - A) x (C - A) points away from the viewer.
  void triangle(Point a, Point b, Point c, int axis, bool facingPlus);

  // Faces grouped by facing, then interleaved so face number mod 6 is the facing.
  SceneMesh finish(int& fillers);

private:
  SceneMesh mesh_;
  std::map<Point, int> index_;
  std::array<std::vector<std::array<int16_t, 3>>, FACE_SHADES> groups_;
};

// The level as hollow space carved out of rock: boxes of air, then boxes of
// rock set back into them (columns, ribs, slabs), later boxes over earlier
// ones. Walls are where air meets rock, seen from the air, so every view is
// closed and no face hides inside rock.
class Carver {
public:
  void air(const Box& box) { boxes_.push_back({box, true}); }
  // Round the rock, as far as margin, faces are cut into pieces of at most tile.
  void rock(const Box& box, int margin = FINE_MARGIN, int tile = FINE_TILE) {
    boxes_.push_back({box, false});
    fine_.push_back({box, margin, tile});
  }
  // Where faces stand in front of one another, short of rock: cut finer.
  void detail(const Box& box, int margin, int tile) { fine_.push_back({box, margin, tile}); }

  void carve(MeshBuilder& mb) const;

private:
  // One rectangle of wall in the plane axis = level, from (u0, v0) to (u1, v1)
  // in the two other axes.
  struct Piece {
    int axis;
    int level;
    std::array<int, 2> u;
    std::array<int, 2> v;
    bool facingPlus;

    Point corner(size_t i, size_t k) const;
  };
  struct Fine {
    Box box;
    int margin;
    int tile;
  };

  static void emit(MeshBuilder& mb, const std::vector<Piece>& pieces,
                   const std::array<std::vector<int>, 3>& lines);
  static std::vector<std::array<std::array<int, 2>, 3>>
  triangulate(std::vector<std::array<int, 2>> ring);
  int tileAt(const Point& p) const;
  static void mergeInto(std::vector<Piece>& pieces, int axis, int level, const std::vector<int>& us,
                        const std::vector<int>& vs, std::vector<int>& side, size_t rowLength);

  std::vector<std::pair<Box, bool>> boxes_;
  std::vector<Fine> fine_;
};
