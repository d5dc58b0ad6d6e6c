// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/assetgen/level.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <stdexcept>

namespace {

// Every wall sits 50 scene units off the 100-unit grid the viewer moves on, so
// no vertex ever lands exactly on the viewer's planes.
constexpr int TUNNEL_HALF = 650;  // corridor half width and half height
constexpr int RIB_DEPTH = 100;    // how far a rib ring stands out of the walls
constexpr int RIB_LENGTH = 200;   // along the corridor
constexpr int RIB_SPACING = 1200; // corridor length between rib rings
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
constexpr int RIB_MARGIN = 200;
constexpr int COLUMN_MARGIN = 200;
constexpr int COLUMN_TILE = 400;
constexpr int PILLAR_MARGIN = 300;
constexpr int BRIDGE_MARGIN = 300;
constexpr int STAIR_MARGIN = 0;
constexpr int STAIR_TILE = 1400;
// Turn spots of the flight, chosen where no vertex lingers near viewZ -200.
constexpr int PIT_LOOK_AT = 1850;  // where on the bridge the viewer looks down
constexpr int PIT_LOOK_RISE = 800; // and how far above its flight
constexpr int CRYPT_TURN = 1000;   // how far across the crypt the viewer turns

using Point = std::array<int, 3>;

struct Box {
  Point low;
  Point high;
};

class MeshBuilder {
public:
  int vertex(const Point& p) {
    auto [it, added] = index_.try_emplace(p, static_cast<int>(mesh_.vertices.size()));
    if (added) {
      for (int c : p)
        if (((c % 100) + 100) % 100 != 50)
          throw std::logic_error("scene vertex off the half grid");
      mesh_.vertices.push_back({static_cast<float>(p[0]) / SCENE_FILE_SCALE,
                                static_cast<float>(p[1]) / SCENE_FILE_SCALE,
                                static_cast<float>(p[2]) / SCENE_FILE_SCALE});
    }
    return it->second;
  }

  // A planar quad a b c d in order around its edge, in the plane across axis.
  void quad(const Point& a, const Point& b, const Point& c, const Point& d, int axis,
            bool facingPlus) {
    triangle(a, b, c, axis, facingPlus);
    triangle(a, c, d, axis, facingPlus);
  }

  // Faces grouped by facing, then interleaved so face number mod 6 is the facing.
  SceneMesh finish(int& fillers) {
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
          mesh_.faces.push_back({anchor, anchor, anchor});
          ++fillers;
        }
      }
    }
    return mesh_;
  }

  // The show draws A -> B -> C when it runs clockwise on the screen, which is
  // when (B - A) x (C - A) points away from the viewer.
  void triangle(Point a, Point b, Point c, int axis, bool facingPlus) {
    const auto u = static_cast<size_t>((axis + 1) % 3);
    const auto v = static_cast<size_t>((axis + 2) % 3);
    const long long normal = static_cast<long long>(b[u] - a[u]) * (c[v] - a[v]) -
                             static_cast<long long>(b[v] - a[v]) * (c[u] - a[u]);
    // normal is the axis component of the cross product; the viewer sits on the
    // facing side, so the cross product must point the other way.
    if ((normal > 0) == facingPlus)
      std::swap(b, c);
    const int facing = axis * 2 + (facingPlus ? 0 : 1);
    groups_[static_cast<size_t>(facing)].push_back({static_cast<int16_t>(vertex(a)),
                                                    static_cast<int16_t>(vertex(b)),
                                                    static_cast<int16_t>(vertex(c))});
  }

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

  void carve(MeshBuilder& mb) const {
    std::vector<Piece> pieces;
    std::array<std::vector<int>, 3> lines;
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
    const std::array<size_t, 3> cells{lines[0].size() - 1, lines[1].size() - 1,
                                      lines[2].size() - 1};
    std::vector<uint8_t> open(cells[0] * cells[1] * cells[2], 0);
    auto cell = [&](size_t i, size_t j, size_t k) -> uint8_t& {
      return open[(i * cells[1] + j) * cells[2] + k];
    };
    auto index = [&](size_t a, int c) {
      return static_cast<size_t>(std::lower_bound(lines[a].begin(), lines[a].end(), c) -
                                 lines[a].begin());
    };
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
        if (p >= cells[a])
          return false;
        std::array<size_t, 3> at{};
        at[a] = p;
        at[u] = iu;
        at[v] = iv;
        return cell(at[0], at[1], at[2]) != 0;
      };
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
            side[iu * cells[v] + iv] = s * tileAt(middle);
          }
        mergeInto(pieces, axis, lines[a][p], lines[u], lines[v], side, cells[v]);
      }
    }
    emit(mb, pieces, lines);
  }

private:
  // One rectangle of wall in the plane axis = level, from (u0, v0) to (u1, v1)
  // in the two other axes.
  struct Piece {
    int axis;
    int level;
    std::array<int, 2> u;
    std::array<int, 2> v;
    bool facingPlus;

    Point corner(size_t i, size_t k) const {
      Point p{};
      p[static_cast<size_t>(axis)] = level;
      p[static_cast<size_t>((axis + 1) % 3)] = u[i];
      p[static_cast<size_t>((axis + 2) % 3)] = v[k];
      return p;
    }
  };

  // A corner of one piece inside the edge of another would leave the two
  // edges a pixel apart on the screen (each truncates its own corners), and
  // the old frame would show through: every corner on a piece's edge is made
  // a corner of its triangles too.
  static void emit(MeshBuilder& mb, const std::vector<Piece>& pieces,
                   const std::array<std::vector<int>, 3>& lines) {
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
      auto along = [&](const std::vector<int>& at, int from, int to, bool alongU, int fixed) {
        std::vector<int> stops;
        for (int c : at)
          if (c > std::min(from, to) && c < std::max(from, to) &&
              corners.count(alongU ? point(c, fixed) : point(fixed, c)))
            stops.push_back(c);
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
  static std::vector<std::array<std::array<int, 2>, 3>>
  triangulate(std::vector<std::array<int, 2>> ring) {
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
        if (cross(prev, ring[i], next) == 0)
          continue;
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
  int tileAt(const Point& p) const {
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
  static void mergeInto(std::vector<Piece>& pieces, int axis, int level, const std::vector<int>& us,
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
        while (endV < nv && at(iu, endV) == s && vs[endV + 1] - vs[iv] <= tile)
          ++endV;
        size_t endU = iu + 1;
        while (endU < nu && us[endU + 1] - us[iu] <= tile) {
          bool same = true;
          for (size_t k = iv; k < endV && same; ++k)
            same = at(endU, k) == s;
          if (!same)
            break;
          ++endU;
        }
        for (size_t i = iu; i < endU; ++i)
          for (size_t k = iv; k < endV; ++k)
            at(i, k) = 0;
        pieces.push_back({axis, level, {us[iu], us[endU]}, {vs[iv], vs[endV]}, s > 0});
      }
    }
  }

  std::vector<std::pair<Box, bool>> boxes_;
  struct Fine {
    Box box;
    int margin;
    int tile;
  };
  std::vector<Fine> fine_;
};

Box around(const Point& centre, const Point& half) {
  return {{centre[0] - half[0], centre[1] - half[1], centre[2] - half[2]},
          {centre[0] + half[0], centre[1] + half[1], centre[2] + half[2]}};
}

// A square tunnel along axis from one plane to another, centred on centre
// across it, with rib rings standing out of its walls.
void tunnel(Carver& level, int axis, const Point& centre, int from, int to, bool ribs = true) {
  const auto a = static_cast<size_t>(axis);
  Box box = around(centre, {TUNNEL_HALF, TUNNEL_HALF, TUNNEL_HALF});
  box.low[a] = from;
  box.high[a] = to;
  level.air(box);
  if (!ribs)
    return;
  for (int start = from + RIB_SPACING / 2; start + RIB_LENGTH < to - RIB_SPACING / 4;
       start += RIB_SPACING) {
    for (size_t across = 0; across < 3; ++across) {
      if (across == a)
        continue;
      for (int sign : {-1, 1}) {
        Box slab = box;
        slab.low[a] = start;
        slab.high[a] = start + RIB_LENGTH;
        if (sign < 0)
          slab.high[across] = box.low[across] + RIB_DEPTH;
        else
          slab.low[across] = box.high[across] - RIB_DEPTH;
        level.rock(slab, RIB_MARGIN);
      }
    }
  }
}

} // namespace

Level buildLevel() {
  Carver level;
  FlightRecorder fr;
  auto flyTo = [&](const GridVector& target, int ease, char command = 's') {
    const GridVector d = target - fr.pose().position;
    const GridVector step = command == 's'   ? fr.pose().forward
                            : command == 'r' ? -fr.pose().down
                                             : fr.pose().down;
    const int dotted = d.x * step.x + d.y * step.y + d.z * step.z;
    if (dotted <= 0 || dotted % FLIGHT_MOVE_UNITS != 0 || !(step * dotted == d))
      throw std::logic_error("the next stop is not straight ahead");
    fr.glide(dotted / FLIGHT_MOVE_UNITS, ease, command);
  };
  const int H = TUNNEL_HALF;

  // 1. The first tunnel, from a closed end behind the viewer.
  tunnel(level, 2, {0, 0, 0}, -1050, 2750);

  // 2. The tall hall: two rows of columns from floor to vault and a gallery
  // along both long walls at mid height, the way on high up the far wall.
  level.air({{-1850, -3650, 2750}, {1850, 650, 8750}});
  for (int sx : {-1, 1}) {
    level.rock({{sx < 0 ? -1850 : 1050, -1350, 2750}, {sx < 0 ? -1050 : 1850, -1150, 8750}});
    for (int z : {3650, 5050, 6450, 7850})
      level.rock({{sx < 0 ? -1350 : 1050, -3650, z}, {sx < 0 ? -1050 : 1350, 650, z + 300}},
                 COLUMN_MARGIN, COLUMN_TILE);
  }
  // 3. The upper tunnel and the stair that climbs on from it.
  tunnel(level, 2, {0, -2400, 0}, 8750, 9950);
  constexpr int STEPS = 10, RUN = 400, RISE = 200;
  for (int i = 0; i < STEPS; ++i)
    level.air({{-H, -2400 - H - RISE * i, 9950 + RUN * i},
               {H, -2400 + H - RISE * i, 9950 + RUN * (i + 1)}});
  const int stairTop = -2400 - RISE * (STEPS - 1);
  const int stairEnd = 9950 + RUN * STEPS;
  level.detail({{-H, stairTop - H, 9950}, {H, -2400 + H, stairEnd}}, STAIR_MARGIN, STAIR_TILE);
  // 4. The bridge over the pit.
  tunnel(level, 2, {0, stairTop, 0}, stairEnd, stairEnd + 1200);
  const int bridgeRoom = stairEnd + 1200;
  level.air({{-1850, stairTop - 2350, bridgeRoom}, {1850, stairTop + H, bridgeRoom + 4000}});
  level.air(
      {{-1850, stairTop + H, bridgeRoom + 800}, {1850, stairTop + H + 3000, bridgeRoom + 3200}});
  level.rock({{-350, stairTop + H, bridgeRoom + 800}, {350, stairTop + H + 200, bridgeRoom + 3200}},
             BRIDGE_MARGIN);
  // 5. The twisting shaft, rising from the end of the next tunnel.
  const int shaftFoot = bridgeRoom + 4000;
  tunnel(level, 2, {0, stairTop, 0}, shaftFoot, shaftFoot + 1200);
  const Point shaft{0, 0, shaftFoot + 1200 + H};
  level.air({{-H, stairTop - H, shaft[2] - H}, {H, stairTop + H, shaft[2] + H}});
  const int cryptFloor = stairTop - 5450;
  const int cryptCeiling = cryptFloor - 1300;
  // It rises on past the crypt's vault to a closed top, so looking up from
  // below shows more shaft, not a flat ceiling.
  tunnel(level, 1, shaft, cryptCeiling - 1300, stairTop - H);
  // 6. The low wide crypt, entered through its floor.
  level.air({{-3050, cryptCeiling, shaft[2] - 2650}, {3050, cryptFloor, shaft[2] + 1250}});
  for (int x : {-2250, -1050, 750, 1950})
    for (int z : {-2350, -150})
      level.rock({{x, cryptCeiling, shaft[2] + z}, {x + 300, cryptFloor, shaft[2] + z + 300}},
                 PILLAR_MARGIN);
  // 7. The last tunnel, out of the crypt's far side.
  const int lastTunnelY = cryptFloor - H;
  tunnel(level, 0, {0, lastTunnelY, shaft[2] - CRYPT_TURN}, -3050 - 6000, -3050);

  MeshBuilder mb;
  level.carve(mb);
  Level out;
  out.mesh = mb.finish(out.fillerFaces);

  // The flight.
  fr.pause(12);
  flyTo({0, 0, 5700}, 6);
  fr.pause(3);
  flyTo({0, -2400, 5700}, 5, 'r'); // up to the gallery
  fr.pause(6);
  fr.mark();
  fr.pause(6);
  flyTo({0, -2400, 9900}, 5);
  for (int i = 1; i < STEPS; ++i) {
    fr.move('s', 4);
    fr.move('r', 2);
  }
  fr.move('s', 4);
  const GridVector overPit{0, stairTop, bridgeRoom + PIT_LOOK_AT};
  flyTo(overPit, 5);
  flyTo(overPit + GridVector{0, -PIT_LOOK_RISE, 0}, 2, 'r');
  fr.pause(3);
  fr.quarterTurn('8'); // down into the pit
  fr.pause(4);
  fr.mark();
  fr.pause(4);
  fr.quarterTurn('5');
  flyTo(overPit, 2, 'e');
  fr.pause(2);
  flyTo({0, stairTop, shaft[2]}, 5);
  fr.pause(2);
  fr.quarterTurn('5'); // look up the shaft
  fr.pause(2);
  fr.turnWhileMoving('3', 's', 28);
  fr.turnWhileMoving('3', 's', 28);
  flyTo({0, cryptFloor - H, shaft[2]}, 2);
  fr.quarterTurn('8'); // level out, facing -z
  fr.pause(3);
  flyTo({0, cryptFloor - H, shaft[2] - CRYPT_TURN}, 4);
  fr.pause(2);
  fr.quarterTurn('6'); // right, along the crypt toward the last tunnel
  fr.pause(2);
  flyTo({-7000, cryptFloor - H, shaft[2] - CRYPT_TURN}, 5);
  fr.quarterTurn('3'); // a slow roll to end on
  fr.pause(10);
  fr.mark();
  out.flight = fr.bytes();
  out.finalPose = fr.pose();
  out.path = fr.path();
  return out;
}
