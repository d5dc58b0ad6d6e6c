#include "level.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <stdexcept>

namespace {

// Every wall sits 50 scene units off the 100-unit grid the viewer moves on, so
// no vertex ever lands exactly on the viewer's planes.
constexpr int TUNNEL_HALF = 650;   // corridor half width and half height
constexpr int RIB_DEPTH = 100;     // how far a rib ring stands out of the walls
constexpr int RIB_LENGTH = 200;    // along the corridor
constexpr int RIB_SPACING = 1200;  // corridor length between rib rings
constexpr int BAY_DEPTH = 1500;    // the closed bays off each room
constexpr int FINAL_TUNNEL = 6000; // where the flight ends
constexpr int TILE = 1200;         // longest wall piece, so the depth sort stays local

using Point = std::array<int, 3>;

struct Box {
  Point low;
  Point high;
};

struct Room {
  Point centre;
  int half;                  // half size of the cube
  bool pillars;              // four columns standing off the corners
  std::vector<int> openings; // faces with a corridor: 0 -x, 1 +x, 2 -y, 3 +y, 4 -z, 5 +z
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

  // A rectangle in the plane axis = level, drawn from the side facing points
  // along +axis when facingPlus, cut at every given coordinate of both other axes.
  void rectangle(int axis, int level, bool facingPlus, int u0, int u1, int v0, int v1,
                 const std::set<int>& cutsU, const std::set<int>& cutsV,
                 const std::vector<std::array<int, 4>>& holes = {}) {
    const int ua = (axis + 1) % 3;
    const int va = (axis + 2) % 3;
    std::vector<int> us = between(cutsU, u0, u1);
    std::vector<int> vs = between(cutsV, v0, v1);
    for (size_t i = 0; i + 1 < us.size(); ++i) {
      for (size_t j = 0; j + 1 < vs.size(); ++j) {
        const int cu = (us[i] + us[i + 1]) / 2;
        const int cv = (vs[j] + vs[j + 1]) / 2;
        bool open = false;
        for (const auto& h : holes)
          open = open || (cu > h[0] && cu < h[1] && cv > h[2] && cv < h[3]);
        if (open)
          continue;
        auto at = [&](int u, int v) {
          Point p{};
          p[static_cast<size_t>(axis)] = level;
          p[static_cast<size_t>(ua)] = u;
          p[static_cast<size_t>(va)] = v;
          return p;
        };
        quad(at(us[i], vs[j]), at(us[i + 1], vs[j]), at(us[i + 1], vs[j + 1]), at(us[i], vs[j + 1]),
             axis, facingPlus);
      }
    }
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

private:
  static std::vector<int> between(const std::set<int>& cuts, int low, int high) {
    std::vector<int> out{low};
    for (int c : cuts)
      if (c > low && c < high)
        out.push_back(c);
    out.push_back(high);
    return out;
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

  SceneMesh mesh_;
  std::map<Point, int> index_;
  std::array<std::vector<std::array<int16_t, 3>>, FACE_SHADES> groups_;
};

std::set<int> gridCuts(int low, int high) {
  std::set<int> cuts;
  for (int c = -100000 + 50; c < 100000; c += TILE)
    if (c > low && c < high)
      cuts.insert(c);
  return cuts;
}

// A box seen from inside: six walls facing inwards, with square openings.
void hollowBox(MeshBuilder& mb, const Box& box, const std::array<std::set<int>, 3>& cuts,
               const std::array<std::vector<std::array<int, 4>>, 6>& holes,
               const std::array<bool, 6>& walls) {
  for (int axis = 0; axis < 3; ++axis) {
    const auto a = static_cast<size_t>(axis);
    const auto u = static_cast<size_t>((axis + 1) % 3);
    const auto v = static_cast<size_t>((axis + 2) % 3);
    for (int side = 0; side < 2; ++side) {
      const auto face = static_cast<size_t>(axis * 2 + side);
      if (!walls[face])
        continue;
      const int level = side == 0 ? box.low[a] : box.high[a];
      // The low wall is seen from +axis, the high wall from -axis.
      mb.rectangle(axis, level, side == 0, box.low[u], box.high[u], box.low[v], box.high[v],
                   cuts[u], cuts[v], holes[face]);
    }
  }
}

// A solid box seen from outside, without its faces against floor and ceiling.
void solidColumn(MeshBuilder& mb, const Box& box, int upAxis,
                 const std::array<std::set<int>, 3>& cuts) {
  for (int axis = 0; axis < 3; ++axis) {
    if (axis == upAxis)
      continue;
    const auto a = static_cast<size_t>(axis);
    const auto u = static_cast<size_t>((axis + 1) % 3);
    const auto v = static_cast<size_t>((axis + 2) % 3);
    mb.rectangle(axis, box.low[a], false, box.low[u], box.high[u], box.low[v], box.high[v], cuts[u],
                 cuts[v]);
    mb.rectangle(axis, box.high[a], true, box.low[u], box.high[u], box.low[v], box.high[v], cuts[u],
                 cuts[v]);
  }
}

std::array<std::set<int>, 3> roomCuts(const Room& room) {
  std::array<std::set<int>, 3> cuts;
  for (size_t a = 0; a < 3; ++a) {
    const int c = room.centre[a];
    cuts[a] = gridCuts(c - room.half, c + room.half);
    cuts[a].insert({c - TUNNEL_HALF, c + TUNNEL_HALF});
  }
  return cuts;
}

void addRoom(MeshBuilder& mb, const Room& room) {
  Box box{};
  for (size_t a = 0; a < 3; ++a) {
    box.low[a] = room.centre[a] - room.half;
    box.high[a] = room.centre[a] + room.half;
  }
  const auto cuts = roomCuts(room);
  std::array<std::vector<std::array<int, 4>>, 6> holes;
  for (int face : room.openings) {
    const int axis = face / 2;
    const auto u = static_cast<size_t>((axis + 1) % 3);
    const auto v = static_cast<size_t>((axis + 2) % 3);
    holes[static_cast<size_t>(face)].push_back(
        {room.centre[u] - TUNNEL_HALF, room.centre[u] + TUNNEL_HALF, room.centre[v] - TUNNEL_HALF,
         room.centre[v] + TUNNEL_HALF});
  }
  hollowBox(mb, box, cuts, holes, {true, true, true, true, true, true});
  if (!room.pillars)
    return;
  // Columns stand between floor and ceiling (y), off the four corners.
  const int offset = room.half / 2 / 100 * 100;
  for (int sx : {-1, 1}) {
    for (int sz : {-1, 1}) {
      Box column{};
      column.low = {room.centre[0] + sx * offset - 150, box.low[1],
                    room.centre[2] + sz * offset - 150};
      column.high = {room.centre[0] + sx * offset + 150, box.high[1],
                     room.centre[2] + sz * offset + 150};
      solidColumn(mb, column, 1, cuts);
    }
  }
}

// A square tunnel along one axis between two planes, with rib rings; an end
// that is not an opening into a room is closed. The walls are cut where the
// ribs stand, so each wall piece sorts near what stands on it.
void addCorridor(MeshBuilder& mb, int axis, const Point& centre, int from, int to, bool capFrom,
                 bool capTo) {
  const auto a = static_cast<size_t>(axis);
  std::array<std::set<int>, 3> cuts;
  std::vector<std::pair<int, int>> ribs;
  for (int start = from + RIB_SPACING / 2; start + RIB_LENGTH < to - RIB_SPACING / 4;
       start += RIB_SPACING)
    ribs.emplace_back(start, start + RIB_LENGTH);
  cuts[a] = gridCuts(from, to);
  for (const auto& [ribFrom, ribTo] : ribs)
    cuts[a].insert({ribFrom, ribTo});
  Box box{};
  for (size_t k = 0; k < 3; ++k) {
    box.low[k] = k == a ? from : centre[k] - TUNNEL_HALF;
    box.high[k] = k == a ? to : centre[k] + TUNNEL_HALF;
  }
  std::array<bool, 6> walls{true, true, true, true, true, true};
  walls[a * 2] = capFrom;
  walls[a * 2 + 1] = capTo;
  hollowBox(mb, box, cuts, {}, walls);

  const auto u = static_cast<size_t>((axis + 1) % 3);
  const auto v = static_cast<size_t>((axis + 2) % 3);
  const int inner = TUNNEL_HALF - RIB_DEPTH;
  for (const auto& [ribFrom, ribTo] : ribs) {
    // Ring faces across the tunnel, one toward each end, as four trapezoids.
    for (const auto& end : {std::pair{ribFrom, false}, std::pair{ribTo, true}}) {
      // Plain names rather than a structured binding, which clang before 16
      // cannot capture in the lambda.
      const int level = end.first;
      const bool facingPlus = end.second;
      auto at = [&](int du, int dv) {
        Point p{};
        p[a] = level;
        p[u] = centre[u] + du;
        p[v] = centre[v] + dv;
        return p;
      };
      const int o = TUNNEL_HALF;
      const int i = inner;
      const std::array<std::array<int, 2>, 4> outer{{{-o, -o}, {o, -o}, {o, o}, {-o, o}}};
      const std::array<std::array<int, 2>, 4> in{{{-i, -i}, {i, -i}, {i, i}, {-i, i}}};
      for (size_t c = 0; c < 4; ++c) {
        const size_t n = (c + 1) % 4;
        mb.quad(at(outer[c][0], outer[c][1]), at(outer[n][0], outer[n][1]), at(in[n][0], in[n][1]),
                at(in[c][0], in[c][1]), axis, facingPlus);
      }
    }
    // The ring's inner sides, facing the tunnel's centre line.
    Box ring{};
    ring.low[a] = ribFrom;
    ring.high[a] = ribTo;
    ring.low[u] = centre[u] - inner;
    ring.high[u] = centre[u] + inner;
    ring.low[v] = centre[v] - inner;
    ring.high[v] = centre[v] + inner;
    std::array<bool, 6> sides{true, true, true, true, true, true};
    sides[a * 2] = false;
    sides[a * 2 + 1] = false;
    hollowBox(mb, ring, {}, {}, sides);
  }
}

} // namespace

Level buildLevel() {
  // Room centres on a 100-unit grid; the viewer starts in the first tunnel.
  std::vector<Room> rooms = {
      {{0, 0, 4000}, 1250, false, {}},       // 0: first crossing
      {{6000, 0, 4000}, 1850, true, {}},     // 1: the hall of columns
      {{6000, 5200, 4000}, 1250, false, {}}, // 2: foot of the shaft
      {{6000, 5200, 11000}, 1850, true, {}}, // 3: second hall
      {{0, 5200, 11000}, 1250, false, {}},   // 4
      {{0, 0, 11000}, 1850, false, {}},      // 5: the last hall
  };
  MeshBuilder mb;

  // Tunnels between consecutive rooms along the axis that separates them.
  auto link = [&](int from, int to) {
    Room& a = rooms[static_cast<size_t>(from)];
    Room& b = rooms[static_cast<size_t>(to)];
    int axis = 0;
    for (int k = 0; k < 3; ++k)
      if (a.centre[static_cast<size_t>(k)] != b.centre[static_cast<size_t>(k)])
        axis = k;
    const auto k = static_cast<size_t>(axis);
    const bool up = b.centre[k] > a.centre[k];
    a.openings.push_back(axis * 2 + (up ? 1 : 0));
    b.openings.push_back(axis * 2 + (up ? 0 : 1));
    const int lowEnd = up ? a.centre[k] + a.half : b.centre[k] + b.half;
    const int highEnd = up ? b.centre[k] - b.half : a.centre[k] - a.half;
    addCorridor(mb, axis, a.centre, lowEnd, highEnd, false, false);
  };
  for (int r = 0; r + 1 < static_cast<int>(rooms.size()); ++r)
    link(r, r + 1);
  // The starting tunnel runs into the first room from a closed end behind the viewer.
  rooms[0].openings.push_back(4);
  addCorridor(mb, 2, {0, 0, 0}, -1050, rooms[0].centre[2] - rooms[0].half, true, false);
  // The way out of the last hall: a long tunnel to end the flight in.
  rooms[5].openings.push_back(0);
  addCorridor(mb, 0, rooms[5].centre, rooms[5].centre[0] - rooms[5].half - FINAL_TUNNEL,
              rooms[5].centre[0] - rooms[5].half, true, false);
  // Every other wall of a room opens into a short closed bay, so a turn in
  // a room sweeps past depth rather than one flat wall.
  for (Room& room : rooms) {
    for (int face = 0; face < 6; ++face) {
      if (std::find(room.openings.begin(), room.openings.end(), face) != room.openings.end())
        continue;
      const int axis = face / 2;
      const int wall = room.centre[static_cast<size_t>(axis)] + (face % 2 ? room.half : -room.half);
      if (face % 2)
        addCorridor(mb, axis, room.centre, wall, wall + BAY_DEPTH, false, true);
      else
        addCorridor(mb, axis, room.centre, wall - BAY_DEPTH, wall, true, false);
      room.openings.push_back(face);
    }
  }
  for (const Room& room : rooms)
    addRoom(mb, room);

  Level level;
  level.mesh = mb.finish(level.fillerFaces);

  FlightRecorder fr;
  auto travelTo = [&](const Room& room) {
    const GridVector target{room.centre[0], room.centre[1], room.centre[2]};
    const GridVector ahead = viewOf(fr.pose(), target);
    if (ahead.x != 0 || ahead.y != 0 || ahead.z <= 0 || ahead.z % FLIGHT_MOVE_UNITS != 0)
      throw std::logic_error("next room is not straight ahead");
    fr.glide(ahead.z / FLIGHT_MOVE_UNITS, 6);
  };
  fr.pause(12);
  travelTo(rooms[0]);
  fr.pause(4);
  fr.quarterTurn('6'); // right, toward the hall of columns
  fr.pause(3);
  travelTo(rooms[1]);
  fr.pause(6);
  fr.mark();
  fr.pause(6);
  fr.quarterTurn('8'); // look down the shaft
  fr.pause(3);
  travelTo(rooms[2]);
  fr.pause(3);
  fr.quarterTurn('5'); // level out, facing +x
  fr.quarterTurn('4'); // left, toward +z
  travelTo(rooms[3]);
  fr.pause(6);
  fr.mark();
  fr.pause(6);
  fr.quarterTurn('4'); // left again, toward -x
  fr.pause(3);
  travelTo(rooms[4]);
  fr.pause(3);
  fr.quarterTurn('5'); // up the second shaft
  travelTo(rooms[5]);
  fr.pause(4);
  fr.quarterTurn('8'); // level out, facing -x, down the last tunnel
  fr.pause(4);
  fr.glide(30, 5);
  fr.quarterTurn('3'); // a slow roll to end on
  fr.pause(10);
  fr.mark();
  level.flight = fr.bytes();
  level.finalPose = fr.pose();
  level.path = fr.path();
  return level;
}
