// SPDX-License-Identifier: GPL-2.0-or-later
// The path a stream flies, and its map: the path where the moves take the
// viewer, the marks, start and end as symbols where they stand, over the
// scene's plan seen from above.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "geometry/scene_loader.h"
#include "support/generated_assets.h"
#include "support/png_reading.h"
#include "support/program_faults.h"
#include "support/test_machine.h"
#include "tools/common/flight_recorder.h"
#include "tools/common/scene_file.h"
#include "tools/fly/flight_map.h"
#include "tools/fly/flight_path.h"

namespace {

std::vector<SceneTriangle> planOf(const std::string& scene) {
  SceneModel model{};
  EXPECT_EQ(loadScene(model, scene.c_str(), -20), 0) << sceneLoadError;
  std::vector<SceneTriangle> plan = sceneTriangles(model);
  freeScene(model);
  return plan;
}

double distance(const PathPoint& a, const GridVector& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                   (a.z - b.z) * (a.z - b.z));
}

TEST(FlightPath, FollowsEveryMoveAlongTheViewersAxesAsTheyTurn) {
  // The recorder keeps its pose on the grid with whole right angles of turn
  // bytes: the path must meet each of its positions.
  FlightRecorder flight;
  flight.glide(6, 2);
  flight.quarterTurn('4'); // left: forward is -x now
  flight.move('s', 3);
  flight.move('d', 2);
  flight.mark();
  flight.quarterTurn('5'); // looks up: forward is -y
  flight.move('s', 2);
  flight.quarterTurn('8');
  flight.move('e', 1);
  flight.move('r', 3);
  flight.turnWhileMoving('3', 's', 8); // a roll while flying on
  flight.move('a', 2);
  flight.quarterTurn('1');
  flight.move('d', 2);
  flight.move('x', 1);
  flight.quarterTurn('6');
  flight.move('s', 2);
  flight.mark();
  flight.pause(3);
  flight.mark();
  const FlightPath path = pathOfFlight(flight.bytes());
  const std::vector<GridVector>& expected = flight.path();
  ASSERT_EQ(path.points.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_LT(distance(path.points[i], expected[i]), 0.5) << "after move " << i;
  EXPECT_LT(distance(path.end, flight.pose().position), 0.5);
  ASSERT_EQ(path.marks.size(), 3u);
  EXPECT_LT(distance(path.marks[2], flight.pose().position), 0.5);
  EXPECT_LT(distance(path.marks[0], expected[11]), 0.5); // after 6 + 3 + 2 moves
}

TEST(FlightPath, EndsAtTheThirdMarkAsTheShowsSceneDoes) {
  const std::string stream = "sqsqsqsss4sss";
  const FlightPath path = pathOfFlight(std::vector<uint8_t>(stream.begin(), stream.end()));
  ASSERT_EQ(path.points.size(), 4u);
  EXPECT_DOUBLE_EQ(path.end.z, 300.0);
  EXPECT_EQ(path.marks.size(), 3u);
  // Idle bytes, and bytes that mean nothing, move nothing.
  const std::string idle = "0279S\n\x1a";
  const FlightPath still = pathOfFlight(std::vector<uint8_t>(idle.begin(), idle.end()));
  EXPECT_EQ(still.points.size(), 1u);
  EXPECT_EQ(still.end.x, 0.0);
  EXPECT_EQ(still.end.z, 0.0);
}

// A room of 1200 by 2400 units with a floor, a ceiling and a square pillar
// to the left of the flight.
std::string writeRoom(const TempFolder& folder) {
  auto at = [](float x, float y, float z) { return MeshVertex{x / 20, y / 20, z / 20}; };
  SceneMesh room;
  room.vertices = {
      at(-600, 200, -400),  at(600, 200, -400),   at(600, 200, 2000),   at(-600, 200, 2000),
      at(-600, -200, -400), at(600, -200, -400),  at(600, -200, 2000),  at(-600, -200, 2000),
      at(-400, 200, 1200),  at(-300, 200, 1200),  at(-300, 200, 1300),  at(-400, 200, 1300),
      at(-400, -200, 1200), at(-300, -200, 1200), at(-300, -200, 1300), at(-400, -200, 1300)};
  room.faces = {{0, 1, 2},   {0, 2, 3},   {4, 6, 5},    {4, 7, 6},    {8, 9, 13},  {8, 13, 12},
                {9, 10, 14}, {9, 14, 13}, {10, 11, 15}, {10, 15, 14}, {11, 8, 12}, {11, 12, 15}};
  folder.write("room.bi2", encodeScene(room));
  return folder.file("room.bi2");
}

// Forward 8 and a mark; right, forward 3, up 1 and a mark; left, forward 6
// and the third mark.
FlightRecorder roomFlight() {
  FlightRecorder flight;
  flight.move('s', 8);
  flight.mark();
  flight.quarterTurn('6');
  flight.move('s', 3);
  flight.move('r', 1);
  flight.mark();
  flight.quarterTurn('4');
  flight.move('s', 6);
  flight.mark();
  return flight;
}

// Whether the colour is within a pixel of (x, y): the scene points here fall
// on pixel edges, where rounding goes either way.
bool colourNear(const FlightMap& map, int x, int y, MapColour colour) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (mapColourAt(map, x + dx, y + dy) == colour)
        return true;
  return false;
}

double pixelDistance(double x, double y, const MapPixel& p) {
  return std::hypot(x - p.x, y - p.y);
}

// How far a pixel lies from the polyline through the pixels of points.
double distanceToLine(int x, int y, const std::vector<MapPixel>& points) {
  double nearest = 1e9;
  for (size_t i = 1; i < points.size(); ++i) {
    const double ax = points[i - 1].x, ay = points[i - 1].y;
    const double bx = points[i].x, by = points[i].y;
    const double length2 = (bx - ax) * (bx - ax) + (by - ay) * (by - ay);
    double t = length2 > 0 ? ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    nearest = std::min(nearest, std::hypot(x - (ax + t * (bx - ax)), y - (ay + t * (by - ay))));
  }
  return nearest;
}

TEST(FlightMap, ShowsThePathAndItsMarksWhereTheViewerWentOverThePlan) {
  TempFolder folder;
  const FlightRecorder flight = roomFlight();
  const FlightPath path = pathOfFlight(flight.bytes());
  const FlightMap map = drawFlightMap(planOf(writeRoom(folder)), path);
  ASSERT_GT(map.width, 0);
  ASSERT_EQ(map.rgb.size(), static_cast<size_t>(map.width) * map.height * 3);
  EXPECT_EQ(std::max(map.width, map.height), MAP_LONGEST_SIDE)
      << "the room's long side fills the map";

  // The viewer's first heading points up, its right to the right.
  const MapPixel start = mapPixelOf(map, 0, 0);
  const MapPixel first = mapPixelOf(map, 0, 800);
  const MapPixel second = mapPixelOf(map, 300, 800);
  const MapPixel end = mapPixelOf(map, 300, 1400);
  EXPECT_EQ(first.x, start.x);
  EXPECT_LT(first.y, start.y - 300);
  EXPECT_GT(second.x, first.x + 100);
  EXPECT_LT(end.y, second.y - 200);

  // The plan: the room's corners at the margins, floor and ceiling one over
  // the other, the pillar's walls as lines.
  const MapColour twoLayers{static_cast<uint8_t>(MAP_FLOOR.r + MAP_FLOOR_LAYER),
                            static_cast<uint8_t>(MAP_FLOOR.g + MAP_FLOOR_LAYER),
                            static_cast<uint8_t>(MAP_FLOOR.b + MAP_FLOOR_LAYER)};
  EXPECT_EQ(mapColourAt(map, MAP_MARGIN + 1, MAP_MARGIN + 1), twoLayers);
  EXPECT_EQ(mapColourAt(map, map.width - MAP_MARGIN - 2, map.height - MAP_MARGIN - 2), twoLayers);
  EXPECT_EQ(mapColourAt(map, MAP_MARGIN - 2, MAP_MARGIN - 2), MAP_BACKGROUND);
  EXPECT_EQ(mapColourAt(map, map.width - MAP_MARGIN + 1, map.height - MAP_MARGIN + 1),
            MAP_BACKGROUND);
  const MapPixel pillarSide = mapPixelOf(map, -400, 1250);
  EXPECT_EQ(mapColourAt(map, pillarSide.x, pillarSide.y), MAP_WALL);
  const MapPixel pillarInside = mapPixelOf(map, -350, 1250);
  EXPECT_EQ(mapColourAt(map, pillarInside.x, pillarInside.y), twoLayers);

  // The symbols, each where it belongs.
  const std::vector<MapPixel> marks = {first, mapPixelOf(map, 300, 800), end};
  EXPECT_EQ(mapColourAt(map, start.x, start.y), MAP_START);
  EXPECT_TRUE(colourNear(map, end.x, end.y, MAP_END));
  EXPECT_FALSE(colourNear(map, first.x, first.y, MAP_END));
  for (const MapPixel& m : marks) {
    EXPECT_TRUE(colourNear(map, m.x + MAP_MARK_RADIUS, m.y, MAP_MARK)) << m.x << "," << m.y;
    EXPECT_TRUE(colourNear(map, m.x - MAP_MARK_RADIUS, m.y, MAP_MARK)) << m.x << "," << m.y;
    EXPECT_TRUE(colourNear(map, m.x, m.y - MAP_MARK_RADIUS, MAP_MARK)) << m.x << "," << m.y;
  }

  // The path's colour along the whole path, and nowhere else.
  const std::vector<MapPixel> line = {start, first, second, end};
  for (size_t i = 1; i < line.size(); ++i)
    for (double t = 0.0; t <= 1.0; t += 0.02) {
      const double x = line[i - 1].x + t * (line[i].x - line[i - 1].x);
      const double y = line[i - 1].y + t * (line[i].y - line[i - 1].y);
      bool nearSymbol = pixelDistance(x, y, start) < 8;
      for (const MapPixel& m : marks)
        nearSymbol = nearSymbol || pixelDistance(x, y, m) < MAP_MARK_RADIUS + 3;
      if (!nearSymbol) {
        EXPECT_EQ(mapColourAt(map, static_cast<int>(x), static_cast<int>(y)), MAP_PATH)
            << "segment " << i << " at " << t;
      }
    }
  int pathPixels = 0;
  for (int y = 0; y < map.height; ++y)
    for (int x = 0; x < map.width; ++x) {
      const MapColour c = mapColourAt(map, x, y);
      if (c == MAP_PATH) {
        ++pathPixels;
        EXPECT_LE(distanceToLine(x, y, line), 2.5) << x << "," << y;
      } else if (c == MAP_MARK) {
        double nearest = 1e9;
        for (const MapPixel& m : marks)
          nearest = std::min(nearest, pixelDistance(x, y, m));
        EXPECT_LE(nearest, MAP_MARK_RADIUS + 2.5) << x << "," << y;
      }
    }
  EXPECT_GT(pathPixels, 2 * (start.y - end.y));
}

TEST(FlightMap, AHostileSceneStillGivesAMapOfThePath) {
  // Corners past any scene the show can use are left off the plan.
  const float huge = 3e38f;
  std::vector<SceneTriangle> plan = {
      {{-huge, 0, -huge}, {huge, 0, -huge}, {0, 0, huge}},
      {{-1000, 0, -1000}, {1000, 0, -1000}, {0, 0, 1000}},
  };
  plan.push_back({{NAN, 0, 0}, {0, 0, 1}, {1, 0, 0}});
  const std::string stream = "ssss";
  const FlightMap map = drawFlightMap(plan, pathOfFlight({stream.begin(), stream.end()}));
  EXPECT_EQ(std::max(map.width, map.height), MAP_LONGEST_SIDE);
  const MapPixel halfway = mapPixelOf(map, 0, 200);
  EXPECT_EQ(mapColourAt(map, halfway.x, halfway.y), MAP_PATH);
}

TEST(FlyTool, MapsAReplayedFlightWithNoWindowAndNoFlying) {
  TempFolder folder;
  const std::string map = folder.file("map.png");
  // No display at all: the map needs none.
  const ProgramRun run = runProgramOfBuild(
      "zebranium-fly",
      {"--data", generatedFolder(), "--replay", generatedFolder() + "/keys.dat", "--map", map}, ".",
      {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find(map + ": the path of"), std::string::npos) << run.out;
  EXPECT_EQ(folderNames(folder.path()), std::vector<std::string>{"map.png"});

  const FlightMap expected = drawFlightMap(planOf(generatedFolder() + "/level01.bi2"),
                                           pathOfFlight(generatedFile("keys.dat")));
  const RgbPng written = readRgbPng(map);
  EXPECT_EQ(written.width, expected.width);
  EXPECT_EQ(written.height, expected.height);
  EXPECT_TRUE(written.rgb == expected.rgb) << "the map written is not the flight's";
}

} // namespace
