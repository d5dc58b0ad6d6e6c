// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/assetgen/box_mesher.h"

#include <algorithm>
#include <set>
#include <stdexcept>

// Turns boxes of air and rock into the triangles of the walls between them. Carver::carve cuts
// space into cells along shared lines, marks each cell as air or rock, and finds on every plane
// the cell sides where the two meet. mergeInto joins those sides into rectangles, and emit cuts
// the rectangles into triangles that share all corners on their edges. MeshBuilder takes each
// triangle, gives equal positions one vertex number, sets the winding and files the face by
// facing. finish comes last and once, because it appends the grouped faces to the mesh.
int MeshBuilder::vertex(const Point& p) {
  auto [it, added] = index_.try_emplace(p, static_cast<int>(mesh_.vertices.size()));
  if (added) {
    // The remainder is lifted before the test because % keeps the sign in C++: -50 gives -50, then
    // 50, and passes as 50 and 150 do.
    for (int c : p)
      if (((c % 100) + 100) % 100 != 50)
        throw std::logic_error("scene vertex off the half grid");
    mesh_.vertices.push_back({static_cast<float>(p[0]) / SCENE_FILE_SCALE,
                              static_cast<float>(p[1]) / SCENE_FILE_SCALE,
                              static_cast<float>(p[2]) / SCENE_FILE_SCALE});
  }
  return it->second;
}

// The two other axes follow in cyclic order, which gives the cross product its sign. With axis 0,
// a at (50, 50), b at (150, 50) and c at (50, 150) in y and z, normal is 10000; for a face seen
// from the plus side b and c are then swapped. Callers may therefore pass corners in either
// direction.
void MeshBuilder::triangle(Point a, Point b, Point c, int axis, bool facingPlus) {
  const auto u = static_cast<size_t>((axis + 1) % 3);
  const auto v = static_cast<size_t>((axis + 2) % 3);
  const long long normal = static_cast<long long>(b[u] - a[u]) * (c[v] - a[v]) -
                           static_cast<long long>(b[v] - a[v]) * (c[u] - a[u]);
  // normal is the axis component of the cross product; the viewer sits on the
  // facing side, so the cross product must point the other way.
  if ((normal > 0) == facingPlus)
    std::swap(b, c);
  // This must match FaceFacing: axis 2 seen from the minus side gives 5, FACING_MINUS_Z.
  const int facing = axis * 2 + (facingPlus ? 0 : 1);
  groups_[static_cast<size_t>(facing)].push_back({static_cast<int16_t>(vertex(a)),
                                                  static_cast<int16_t>(vertex(b)),
                                                  static_cast<int16_t>(vertex(c))});
}

// Each round takes one face from every group in order, so face number mod 6 stays the group
// number. If the longest group holds 3 faces, the result has 18, however few the others hold.
SceneMesh MeshBuilder::finish(int& fillers) {
  size_t longest = 0;
  for (const auto& group : groups_)
    longest = std::max(longest, group.size());
  fillers = 0;
  const int16_t anchor = 0;
  for (size_t i = 0; i < longest; ++i) {
    for (const auto& group : groups_) {
      if (i < group.size()) {
        mesh_.faces.push_back(group[i]);
      } else {
        // A short group still has to fill its place, or every later face would shift to another
        // facing. All three corners are the same vertex, so the filler has no area.
        mesh_.faces.push_back({anchor, anchor, anchor});
        ++fillers;
      }
    }
  }
  return mesh_;
}

// Needs at least one box, since the outermost lines are read from the boxes. Box edges, margins
// and spacings together must land on the half grid, because piece corners end up in
// MeshBuilder::vertex, which throws otherwise.
void Carver::carve(MeshBuilder& mb) const {
  std::vector<Piece> pieces;
  std::array<std::vector<int>, 3> lines;
  // Every box edge becomes a line, so a cell is never partly air and partly rock. The set sorts
  // the lines and drops duplicates.
  for (size_t a = 0; a < 3; ++a) {
    std::set<int> at;
    for (const auto& [box, isAir] : boxes_) {
      at.insert(box.low[a]);
      at.insert(box.high[a]);
    }
    for (int c = *at.begin() + CUT_SPACING; c < *at.rbegin(); c += CUT_SPACING)
      at.insert(c);
    // Finer round what stands in the air, where faces hide one another.
    for (const Fine& fine : fine_)
      for (int c = fine.box.low[a] - fine.margin; c <= fine.box.high[a] + fine.margin;
           c += FINE_SPACING)
        if (c > *at.begin() && c < *at.rbegin())
          at.insert(c);
    lines[a].assign(at.begin(), at.end());
  }
  const std::array<size_t, 3> cells{lines[0].size() - 1, lines[1].size() - 1, lines[2].size() - 1};
  // Everything starts as rock; only boxes of air open it.
  std::vector<uint8_t> open(cells[0] * cells[1] * cells[2], 0);
  auto cell = [&](size_t i, size_t j, size_t k) -> uint8_t& {
    return open[(i * cells[1] + j) * cells[2] + k];
  };
  // Finds the exact line, as every box edge was put among them above.
  auto index = [&](size_t a, int c) {
    return static_cast<size_t>(std::lower_bound(lines[a].begin(), lines[a].end(), c) -
                               lines[a].begin());
  };
  // Boxes are applied in the order they were added, so a later one overwrites the cells it shares
  // with an earlier one.
  for (const auto& [box, isAir] : boxes_) {
    std::array<size_t, 3> lo{}, hi{};
    for (size_t a = 0; a < 3; ++a) {
      lo[a] = index(a, box.low[a]);
      hi[a] = index(a, box.high[a]);
    }
    for (size_t i = lo[0]; i < hi[0]; ++i)
      for (size_t j = lo[1]; j < hi[1]; ++j)
        for (size_t k = lo[2]; k < hi[2]; ++k)
          cell(i, j, k) = isAir ? 1 : 0;
  }
  for (int axis = 0; axis < 3; ++axis) {
    const auto a = static_cast<size_t>(axis);
    const auto u = static_cast<size_t>((axis + 1) % 3);
    const auto v = static_cast<size_t>((axis + 2) % 3);
    auto isOpen = [&](size_t p, size_t iu, size_t iv) {
      // Past the last cell counts as rock, as does the space below the first line through the p >
      // 0 test. Air that reaches the outer border thus still gets a wall there.
      if (p >= cells[a])
        return false;
      std::array<size_t, 3> at{};
      at[a] = p;
      at[u] = iu;
      at[v] = iv;
      return cell(at[0], at[1], at[2]) != 0;
    };
    // There is one more plane than there are cells, so both outer borders are visited.
    for (size_t p = 0; p < lines[a].size(); ++p) {
      // +1: air on the high side, the wall is seen from +axis; -1 the other way.
      std::vector<int> side(cells[u] * cells[v], 0);
      for (size_t iu = 0; iu < cells[u]; ++iu)
        for (size_t iv = 0; iv < cells[v]; ++iv) {
          const bool low = p > 0 && isOpen(p - 1, iu, iv);
          const bool high = isOpen(p, iu, iv);
          int s = low == high ? 0 : (high ? 1 : -1);
          Point middle{};
          middle[a] = lines[a][p];
          middle[u] = (lines[u][iu] + lines[u][iu + 1]) / 2;
          middle[v] = (lines[v][iv] + lines[v][iv + 1]) / 2;
          // Sign and size travel in one number: -600 is a wall seen from the minus side with
          // pieces of at most 600. mergeInto can then compare facing and limit at once.
          side[iu * cells[v] + iv] = s * tileAt(middle);
        }
      mergeInto(pieces, axis, lines[a][p], lines[u], lines[v], side, cells[v]);
    }
  }
  emit(mb, pieces, lines);
}

Point Carver::Piece::corner(size_t i, size_t k) const {
  Point p{};
  p[static_cast<size_t>(axis)] = level;
  p[static_cast<size_t>((axis + 1) % 3)] = u[i];
  p[static_cast<size_t>((axis + 2) % 3)] = v[k];
  return p;
}

// A corner of one piece inside the edge of another would leave the two
// edges a pixel apart on the screen (each truncates its own corners), and
// the old frame would show through: every corner on a piece's edge is made
// a corner of its triangles too.
void Carver::emit(MeshBuilder& mb, const std::vector<Piece>& pieces,
                  const std::array<std::vector<int>, 3>& lines) {
  // Corners of all pieces are gathered before any piece is cut, including those on other planes,
  // since walls that meet at an angle share an edge too.
  std::set<Point> corners;
  for (const Piece& piece : pieces)
    for (size_t i = 0; i < 2; ++i)
      for (size_t k = 0; k < 2; ++k)
        corners.insert(piece.corner(i, k));
  for (const Piece& piece : pieces) {
    const auto& us = lines[static_cast<size_t>((piece.axis + 1) % 3)];
    const auto& vs = lines[static_cast<size_t>((piece.axis + 2) % 3)];
    auto point = [&](int u, int v) {
      Point p{};
      p[static_cast<size_t>(piece.axis)] = piece.level;
      p[static_cast<size_t>((piece.axis + 1) % 3)] = u;
      p[static_cast<size_t>((piece.axis + 2) % 3)] = v;
      return p;
    };
    // The edge, once round, with every corner that lies on it.
    std::vector<std::array<int, 2>> ring;
    // Adds the start corner and the stops between, but not the end, which the next side adds as
    // its start; no corner comes twice. Piece corners lie only on cut lines, so trying those lines
    // finds them all.
    auto along = [&](const std::vector<int>& at, int from, int to, bool alongU, int fixed) {
      std::vector<int> stops;
      for (int c : at)
        if (c > std::min(from, to) && c < std::max(from, to) &&
            corners.count(alongU ? point(c, fixed) : point(fixed, c)))
          stops.push_back(c);
      // The lines ascend, so a side walked downwards needs its stops turned round to keep the ring
      // in order.
      if (from > to)
        std::reverse(stops.begin(), stops.end());
      ring.push_back(alongU ? std::array<int, 2>{from, fixed} : std::array<int, 2>{fixed, from});
      for (int c : stops)
        ring.push_back(alongU ? std::array<int, 2>{c, fixed} : std::array<int, 2>{fixed, c});
    };
    along(us, piece.u[0], piece.u[1], true, piece.v[0]);
    along(vs, piece.v[0], piece.v[1], false, piece.u[1]);
    along(us, piece.u[1], piece.u[0], true, piece.v[1]);
    along(vs, piece.v[1], piece.v[0], false, piece.u[0]);
    for (const auto& [a, b, c] : triangulate(ring))
      mb.triangle(point(a[0], a[1]), point(b[0], b[1]), point(c[0], c[1]), piece.axis,
                  piece.facingPlus);
  }
}

// A convex ring with corners in the middle of its sides, cut into
// triangles that use every corner and have no corner inside an edge.
std::vector<std::array<std::array<int, 2>, 3>>
Carver::triangulate(std::vector<std::array<int, 2>> ring) {
  using P = std::array<int, 2>;
  auto cross = [](const P& a, const P& b, const P& c) {
    return static_cast<long long>(b[0] - a[0]) * (c[1] - a[1]) -
           static_cast<long long>(b[1] - a[1]) * (c[0] - a[0]);
  };
  std::vector<std::array<P, 3>> out;
  while (ring.size() > 3) {
    const size_t n = ring.size();
    size_t ear = n;
    for (size_t i = 0; i < n && ear == n; ++i) {
      const P& prev = ring[(i + n - 1) % n];
      const P& next = ring[(i + 1) % n];
      // A corner in line with its neighbours would give a flat triangle and vanish into an edge,
      // so it waits until a neighbour is cut.
      if (cross(prev, ring[i], next) == 0)
        continue;
      // The new edge from prev to next must not run through another corner. In the ring (0, 200),
      // (0, 0), (100, 0), (200, 0) the first corner is refused, as (100, 0) lies between its
      // neighbours; (0, 0) is cut instead.
      bool clear = true;
      for (size_t k = 0; k < n && clear; ++k) {
        const P& w = ring[k];
        if (k == i || w == prev || w == next || cross(prev, next, w) != 0)
          continue;
        clear = std::min(prev[0], next[0]) > w[0] || std::max(prev[0], next[0]) < w[0] ||
                std::min(prev[1], next[1]) > w[1] || std::max(prev[1], next[1]) < w[1];
      }
      if (clear)
        ear = i;
    }
    if (ear == n) {
      // One corner off a straight row of the others: a fan from it.
      size_t apex = 0;
      while (cross(ring[(apex + n - 1) % n], ring[apex], ring[(apex + 1) % n]) == 0)
        ++apex;
      // The fan makes n - 2 triangles, as many as cutting ears would.
      for (size_t k = 1; k + 1 < n; ++k)
        out.push_back({ring[apex], ring[(apex + k) % n], ring[(apex + k + 1) % n]});
      return out;
    }
    out.push_back({ring[(ear + n - 1) % n], ring[ear], ring[(ear + 1) % n]});
    ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(ear));
  }
  out.push_back({ring[0], ring[1], ring[2]});
  return out;
}

// The longest piece allowed at p: the shortest of the fine boxes round it.
int Carver::tileAt(const Point& p) const {
  // Outside every fine box the limit stays TILE. The bounds are strict, so a face lying exactly at
  // the margin's edge is not cut finer.
  int tile = TILE;
  for (const Fine& fine : fine_) {
    bool inside = true;
    for (size_t a = 0; a < 3 && inside; ++a)
      inside = p[a] > fine.box.low[a] - fine.margin && p[a] < fine.box.high[a] + fine.margin;
    if (inside)
      tile = std::min(tile, fine.tile);
  }
  return tile;
}

// Neighbouring cells of one plane facing the same way join into rectangles
// of at most TILE a side.
void Carver::mergeInto(std::vector<Piece>& pieces, int axis, int level, const std::vector<int>& us,
                       const std::vector<int>& vs, std::vector<int>& side, size_t rowLength) {
  const size_t nu = us.size() - 1;
  const size_t nv = vs.size() - 1;
  auto at = [&](size_t iu, size_t iv) -> int& { return side[iu * rowLength + iv]; };
  for (size_t iu = 0; iu < nu; ++iu) {
    for (size_t iv = 0; iv < nv; ++iv) {
      const int s = at(iu, iv);
      if (s == 0)
        continue;
      const int tile = s < 0 ? -s : s;
      size_t endV = iv + 1;
      // The first cell is taken whatever its length; only further ones are held to the limit. With
      // lines at 50, 1250 and 2450 and a tile of 1600, the second cell would make 2400, so the
      // piece ends at 1250.
      while (endV < nv && at(iu, endV) == s && vs[endV + 1] - vs[iv] <= tile)
        ++endV;
      size_t endU = iu + 1;
      while (endU < nu && us[endU + 1] - us[iu] <= tile) {
        bool same = true;
        // The next row joins only if it matches over the full width, or the piece would not be a
        // rectangle.
        for (size_t k = iv; k < endV && same; ++k)
          same = at(endU, k) == s;
        if (!same)
          break;
        ++endU;
      }
      // Covered cells are cleared so that the scan passes over them and no wall is made twice.
      for (size_t i = iu; i < endU; ++i)
        for (size_t k = iv; k < endV; ++k)
          at(i, k) = 0;
      pieces.push_back({axis, level, {us[iu], us[endU]}, {vs[iv], vs[endV]}, s > 0});
    }
  }
}
