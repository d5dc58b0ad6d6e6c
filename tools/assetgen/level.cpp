// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/assetgen/level.h"

#include <array>
#include <stdexcept>

#include "tools/assetgen/box_mesher.h"

namespace {

// Every wall sits 50 scene units off the 100-unit grid the viewer moves on, so
// no vertex ever lands exactly on the viewer's planes.
constexpr int TUNNEL_HALF = 650;  // corridor half width and half height
constexpr int RIB_DEPTH = 100;    // how far a rib ring stands out of the walls
constexpr int RIB_LENGTH = 200;   // along the corridor
constexpr int RIB_SPACING = 1200; // corridor length between rib rings
// How far round each kind of rock its faces are cut finer, and how short.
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
