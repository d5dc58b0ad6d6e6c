// SPDX-License-Identifier: GPL-2.0-or-later
// A command stream as zebranium-fly replays it: read as the tool reads its
// --replay file, then played over a small room on the headless machine,
// Escape pressed after the replay. The replay must take no tick's wait,
// stop before the third mark, count its ticks and marks, and leave the
// stream as it was when nothing was recorded after it; its map must frame
// the room and the path.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "geometry/scene_loader.h"
#include "platform/headless/headless.h"
#include "platform/pc/pc.h"
#include "tools/common/scene_file.h"
#include "tools/common/whole_file.h"
#include "tools/fly/flight_map.h"
#include "tools/fly/flight_path.h"
#include "tools/fly/flight_session.h"

namespace {

std::string roomPath;
Palette greyShades{};
std::vector<SceneTriangle> roomPlan;

// A box around the viewer with a pillar ahead, in file units.
std::vector<uint8_t> roomFile() {
  SceneMesh room;
  room.vertices = {{-15, -10, -20}, {15, -10, -20}, {15, 10, -20}, {-15, 10, -20},
                   {-15, -10, 60},  {15, -10, 60},  {15, 10, 60},  {-15, 10, 60},
                   {-2, -10, 20},   {2, -10, 20},   {2, 10, 20},   {-2, 10, 20}};
  room.faces = {{0, 1, 5}, {0, 5, 4}, {3, 7, 6}, {3, 6, 2}, {0, 4, 7},  {0, 7, 3},
                {1, 2, 6}, {1, 6, 5}, {4, 5, 6}, {4, 6, 7}, {8, 9, 10}, {8, 10, 11}};
  return encodeScene(room);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char name[] = "/tmp/zebranium-fuzz-room-XXXXXX";
  const int fd = mkstemp(name);
  const std::vector<uint8_t> bytes = roomFile();
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    std::abort();
  close(fd);
  roomPath = name;
  std::atexit([] { unlink(roomPath.c_str()); });
  greyShades = scenePalette(""); // no title file: the grey ramp on the shades
  SceneModel model{};
  if (loadScene(model, roomPath.c_str(), -20) != 0)
    std::abort();
  roomPlan = sceneTriangles(model);
  freeScene(model);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FlightSetup setup;
  std::string error;
  if (!readWholeFile(inputAsFile(data, size), COMMAND_FILE_LIMIT, setup.replay, error))
    __builtin_trap();
  if (setup.replay != std::vector<uint8_t>(data, data + size))
    __builtin_trap();

  HeadlessOptions machine;
  machine.pace = Pace::Native;
  machine.inheritEnvironment = false;
  machine.audioOutput = false;
  ScriptedKey escape;
  escape.scanCode = SCAN_ESCAPE;
  escape.ascii = 0x1B;
  escape.atUs = 1000; // the replay takes no virtual time: read at the second tick after it
  machine.keys.push_back(escape);
  startHeadlessHost(machine);

  setup.scenePath = roomPath;
  setup.palette = greyShades;
  std::vector<FlightStatus> told;
  uint64_t replayEndUs = UINT64_MAX;
  setup.onStatus = [&](const FlightStatus& status) {
    told.push_back(status);
    if (status.waiting)
      replayEndUs = clockNowUs();
  };
  FlightResult result;
  if (!flyScene(setup, result, error))
    __builtin_trap(); // the room itself must load

  // Where the third mark is, if the stream holds one; the replay stops there.
  size_t played = size;
  int marks = 0;
  for (size_t i = 0; i < size; ++i)
    if (data[i] == 'q' && ++marks == 3) {
      played = i;
      marks = 2;
      break;
    }
  if (result.bytes != setup.replay || result.thirdMark || result.replayCutShort ||
      result.recorded != 0 || result.replayed != played || result.status.marks != marks ||
      result.status.ticks != static_cast<int>(played) || replayEndUs != 0)
    __builtin_trap();
  if (told.size() != 2 || told[0].replaying != (played > 0) || !told[1].waiting ||
      told[1].ticks != static_cast<int>(played))
    __builtin_trap();

  const FlightPath path = pathOfFlight(setup.replay);
  if (path.marks.size() != static_cast<size_t>(std::min(3, marks + (played < size ? 1 : 0))))
    __builtin_trap();
  constexpr int SIDE = 160; // small: the drawing is the same at any size
  const FlightMap map = drawFlightMap(roomPlan, path, SIDE);
  if (std::max(map.width, map.height) != SIDE ||
      map.rgb.size() != static_cast<size_t>(map.width) * static_cast<size_t>(map.height) * 3)
    __builtin_trap();
  const MapPixel start = mapPixelOf(map, 0, 0);
  if (!(mapColourAt(map, start.x, start.y) == MAP_START) &&
      !(mapColourAt(map, start.x, start.y) == MAP_END) &&
      !(mapColourAt(map, start.x, start.y) == MAP_MARK))
    __builtin_trap();
  return 0;
}
