// SPDX-License-Identifier: GPL-2.0-or-later
// zebranium-fly [--data DIR] [--scene FILE] [--replay FILE] [--out FILE] [--map FILE.png]
//
// Flies a scene in the window with the show's own vertex pass, face pass and
// command letters, one command byte per 60 ms tick from the first key on,
// and writes the bytes to keys.dat at the end: on Escape, on closing the
// window (or an interrupt, which closes it), or at the third mark, where the
// show's scene ends too; then it ends. A replayed stream is played as fast
// as the machine goes and the flight goes on from its end. keys.dat and the
// map are written whole or not at all.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "geometry/scene_loader.h"
#include "platform/files/os_calls.h"
#include "platform/files/safe_file.h"
#include "platform/live/window_host.h"
#include "platform/pc/machine.h"
#include "platform/pc/pc.h"
#include "tools/common/show_file_kind.h"
#include "tools/common/tool_main.h"
#include "tools/common/whole_file.h"
#include "tools/fly/flight_map.h"
#include "tools/fly/flight_path.h"
#include "tools/fly/flight_session.h"

namespace {

const char* const USAGE =
    "usage: zebranium-fly [--data DIR] [--scene FILE] [--replay FILE] [--out FILE]\n"
    "                     [--map FILE.png]\n"
    "       zebranium-fly --help | --version\n"
    "  --data DIR      where level01.bi2 and title5.dat are read and keys.dat is\n"
    "                  written (default: the current folder)\n"
    "  --scene FILE    the scene to fly (default DIR/level01.bi2)\n"
    "  --replay FILE   play a command stream first, as fast as the machine goes, then\n"
    "                  go on recording from its end (its third mark left out)\n"
    "  --out FILE      where the stream goes (default DIR/keys.dat)\n"
    "  --map FILE.png  a top view of the path and its marks over the scene's plan;\n"
    "                  with --replay and without --out, the map of that flight alone,\n"
    "                  with no window and no flying\n"
    "Recording starts at the first key. Keys: Up/Down or s/x forward/back, a/d\n"
    "left/right, r/e up/down, Left/Right or 4/6 turn, Page Up/Down or 5/8 look up/down,\n"
    "3/1 roll, Space marks (\"q\"; the third ends the flight), Escape ends it\n";

struct FlyOptions {
  std::string data = ".";
  std::string scene;
  std::string replay;
  std::string out;
  std::string map;
};

// Whether a file can be written at the end, told before any flying, so that
// a flight is not flown for nothing. Nothing is made yet: the file is
// written only once there is a flight to write.
bool outputWritable(const std::string& path, std::string& error) {
  if (pathKind(path) == PathKind::Folder) {
    error = path + ": " + std::strerror(EISDIR);
    return false;
  }
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  int reason = 0;
  if (!mayEnterFolder(folder, true, reason)) {
    error = path + ": " + std::strerror(reason);
    return false;
  }
  return true;
}

// The scene's plan as loaded, for the map; false with the loader's reason.
bool scenePlan(const std::string& scene, std::vector<SceneTriangle>& plan, std::string& error) {
  SceneModel model{};
  if (loadScene(model, scene.c_str(), -20) != 0) {
    error = sceneLoadError;
    // What the file is instead, when its bytes tell: a model, a picture.
    std::vector<uint8_t> bytes;
    std::string unread;
    if (readWholeFile(scene, MODEL_FILE_LIMIT, bytes, unread)) {
      std::string why, warning;
      if (!checkShowFileKind("level01.bi2", bytes, why, warning) &&
          why.find("looks like") != std::string::npos)
        error = scene + ": " + why;
    }
    return false;
  }
  plan = sceneTriangles(model);
  freeScene(model);
  return true;
}

bool writeMap(const std::string& file, const std::vector<SceneTriangle>& plan,
              const std::vector<uint8_t>& stream, std::string& error) {
  const FlightPath path = pathOfFlight(stream);
  if (!writeFlightMap(file, drawFlightMap(plan, path), error))
    return false;
  std::printf("%s: the path of %zu moves and %zu marks over %zu faces\n", file.c_str(),
              path.points.size() - 1, path.marks.size(), plan.size());
  return true;
}

std::string replayNote(const FlightResult& result, bool replayed) {
  if (!replayed)
    return "";
  if (result.recorded == 0)
    return " (the replay as it was: nothing recorded after it)";
  std::string note = " (" + std::to_string(result.replayed) + " replayed";
  if (result.replayCutShort)
    note += ", its third mark left out";
  return note + ", " + std::to_string(result.recorded) + " recorded)";
}

// The marks the show's scene meets in a stream: at most three.
long marksIn(const std::vector<uint8_t>& stream) {
  return std::min(3L, static_cast<long>(std::count(stream.begin(), stream.end(), 'q')));
}

// The flight is over: the window closes at once rather than holding its last
// screen, and the process ends with this status.
[[noreturn]] void endFlight(int status) {
  closeInput();
  processExit(status);
}

int fly(int argc, char** argv) {
  FlyOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string* value = arg == "--data"     ? &options.data
                         : arg == "--scene"  ? &options.scene
                         : arg == "--replay" ? &options.replay
                         : arg == "--out"    ? &options.out
                         : arg == "--map"    ? &options.map
                                             : nullptr;
    if (value && i + 1 < argc) {
      *value = argv[++i];
      continue;
    }
    return toolFail("unknown option or missing value: " + arg + "\n" + USAGE);
  }
  const bool mapOnly = !options.map.empty() && !options.replay.empty() && options.out.empty();
  if (options.scene.empty())
    options.scene = options.data + "/level01.bi2";
  if (options.out.empty())
    options.out = options.data + "/keys.dat";

  FlightSetup setup;
  setup.scenePath = options.scene;
  setup.palette = scenePalette(options.data + "/title5.dat");
  std::string error;
  if (!options.replay.empty()) {
    if (!readWholeFile(options.replay, COMMAND_FILE_LIMIT, setup.replay, error))
      return toolFail(error);
    // Any bytes are commands to the show, but a picture or a model is no flight.
    std::string why, warning;
    if (!checkShowFileKind("keys.dat", setup.replay, why, warning))
      return toolFail(options.replay + ": " + why + "; --replay plays a command stream (keys.dat)");
  }
  if ((!mapOnly && !outputWritable(options.out, error)) ||
      (!options.map.empty() && !outputWritable(options.map, error)))
    return toolFail(error + " (choose a file in a folder that can be written)");
  // Before any window opens: a scene that cannot be flown is a plain error.
  std::vector<SceneTriangle> plan;
  if (!scenePlan(options.scene, plan, error))
    return toolFail(error);

  if (mapOnly) {
    if (!writeMap(options.map, plan, setup.replay, error)) {
      return toolFail(error, 1);
    }
    return 0;
  }

  if (!startWindowHost(argc, argv))
    return 1;
  setup.onStatus = [](const FlightStatus& status) { windowHostSetTitle(flightTitle(status)); };

  std::printf("%s: written when the flight ends (Escape, a closed window or the third mark);"
              " recording starts at the first key\n",
              options.out.c_str());
  std::fflush(stdout);
  FlightResult result;
  if (!flyScene(setup, result, error)) {
    toolFail(error);
    endFlight(2);
  }
  // Opened only now: an interrupt during the flight still reaches the
  // window, which closes it and so keeps the flight.
  int status = 0;
  if (result.bytes.empty()) {
    std::printf("%s: not written, nothing was flown (recording starts at the first key)\n",
                options.out.c_str());
  } else if (!writeWholeFile(options.out, result.bytes.data(), result.bytes.size(), error)) {
    status = toolFail(error, 1);
  } else {
    std::printf("%s: %zu bytes%s, %ld marks%s\n", options.out.c_str(), result.bytes.size(),
                replayNote(result, !setup.replay.empty()).c_str(), marksIn(result.bytes),
                result.thirdMark ? ", ended at the third mark" : "");
  }
  if (!options.map.empty() && !writeMap(options.map, plan, result.bytes, error)) {
    status = toolFail(error, 1);
  }
  endFlight(status);
}

} // namespace

int main(int argc, char** argv) {
  return runTool("zebranium-fly", USAGE, argc, argv, fly);
}
