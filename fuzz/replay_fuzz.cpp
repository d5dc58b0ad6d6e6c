// SPDX-License-Identifier: GPL-2.0-or-later
// A command stream as zebranium-fly replays it: read as the tool reads its
// --replay file, then flown tick by tick over a small room on the headless
// machine, Escape pressed the moment the stream ends. The flight must keep
// the stream as it was, count its ticks and marks, and end at the third
// mark as the show's scene does.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "flight_session.h"
#include "fuzz_input.h"
#include "platform/headless/headless.h"
#include "platform/pc/pc.h"
#include "scene_file.h"
#include "whole_file.h"

namespace {

std::string roomPath;
Palette greyShades{};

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
  escape.atUs = static_cast<uint64_t>(size) * 60000; // read at the tick after the stream
  machine.keys.push_back(escape);
  startHeadlessHost(machine);

  setup.scenePath = roomPath;
  setup.palette = greyShades;
  int ticksSeen = 0;
  setup.onTick = [&](const FlightStatus& status) {
    if (status.ticks != ++ticksSeen)
      __builtin_trap();
  };
  FlightResult result;
  if (!flyScene(setup, result, error))
    __builtin_trap(); // the room itself must load

  // Where the third mark is, if the stream holds one; the flight ends there.
  size_t end = size;
  int marks = 0;
  for (size_t i = 0; i < size && marks < 3; ++i)
    if (data[i] == 'q' && ++marks == 3)
      end = i + 1;
  if (result.bytes != setup.replay || result.thirdMark != (marks == 3) ||
      result.status.marks != marks || result.status.ticks != static_cast<int>(end) ||
      result.status.replaying != (end < size) || ticksSeen != static_cast<int>(end))
    __builtin_trap();
  return 0;
}
