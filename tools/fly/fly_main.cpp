// zebranium-fly [--data DIR] [--scene FILE] [--replay FILE] [--out FILE]
//
// Flies a scene in the window with the show's own vertex pass, face pass and
// command letters, one command byte per 60 ms tick, and writes every tick's
// byte (idle ones too) to keys.dat at the end: on Escape, on closing the
// window (or an interrupt, which closes it), or at the third mark, where the
// show's scene ends too. keys.dat is written whole or not at all.
#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "flight_session.h"
#include "geometry/scene_loader.h"
#include "platform/live/window_host.h"
#include "platform/pc/pc.h"
#include "platform/viewer/safe_file.h"
#include "tool_main.h"
#include "whole_file.h"

namespace {

const char* const USAGE =
    "usage: zebranium-fly [--data DIR] [--scene FILE] [--replay FILE] [--out FILE]\n"
    "  --data DIR      where level01.bi2 and title5.dat are read and keys.dat is\n"
    "                  written (default: the current folder)\n"
    "  --scene FILE    the scene to fly (default DIR/level01.bi2)\n"
    "  --replay FILE   play a command stream first, then go on recording from its end\n"
    "  --out FILE      where the stream goes (default DIR/keys.dat)\n"
    "keys: Up/Down or s/x forward/back, a/d left/right, r/e up/down,\n"
    "      Left/Right or 4/6 turn, Page Up/Down or 5/8 look up/down, 3/1 roll,\n"
    "      Space marks (\"q\"; the third ends the flight), Escape ends it\n";

int fail(const std::string& message) {
  std::fprintf(stderr, "zebranium-fly: %s\n", message.c_str());
  return 2;
}

// The host's window; the host offers no call for its title.
SDL_Window* hostWindow() {
  for (Uint32 id = 1; id < 16; ++id)
    if (SDL_Window* window = SDL_GetWindowFromID(id))
      return window;
  return nullptr;
}

// Whether the stream can be written at the end, told before any flying, so
// that a flight is not flown for nothing. Nothing is made yet: the file is
// written only once there is a flight to write.
bool outputWritable(const std::string& path, std::string& error) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    error = path + ": " + std::strerror(EISDIR);
    return false;
  }
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

int fly(int argc, char** argv) {
  std::string data = ".", scene, replayPath, outPath;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(USAGE, stdout);
      return 0;
    }
    if ((arg == "--data" || arg == "--scene" || arg == "--replay" || arg == "--out") &&
        i + 1 < argc) {
      const std::string value = argv[++i];
      (arg == "--data"     ? data
       : arg == "--scene"  ? scene
       : arg == "--replay" ? replayPath
                           : outPath) = value;
      continue;
    }
    return fail("unknown option or missing value: " + arg + "\n" + USAGE);
  }
  if (scene.empty())
    scene = data + "/level01.bi2";
  if (outPath.empty())
    outPath = data + "/keys.dat";

  FlightSetup setup;
  setup.scenePath = scene;
  setup.palette = scenePalette(data + "/title5.dat");
  std::string error;
  if (!replayPath.empty() && !readWholeFile(replayPath, COMMAND_FILE_LIMIT, setup.replay, error))
    return fail(error);
  if (!outputWritable(outPath, error))
    return fail(error);

  {
    // Before any window opens: a scene that cannot be flown is a plain error.
    SceneModel model{};
    if (loadScene(model, scene.c_str(), -20) != 0)
      return fail(sceneLoadError);
    freeScene(model);
  }

  if (!startWindowHost(argc, argv))
    return 1;
  SDL_Window* window = hostWindow();
  setup.onTick = [window](const FlightStatus& status) {
    if (window)
      SDL_SetWindowTitle(window, flightTitle(status).c_str());
  };
  setup.onTick(FlightStatus{0, 0, !setup.replay.empty()});

  FlightResult result;
  if (!flyScene(setup, result, error)) {
    fail(error);
    processExit(2);
  }
  // Opened only now: an interrupt during the flight still reaches the
  // window, which closes it and so keeps the flight.
  if (!writeWholeFile(outPath, result.bytes.data(), result.bytes.size(), error)) {
    std::fprintf(stderr, "zebranium-fly: %s\n", error.c_str());
    processExit(1);
  }
  std::printf("%s: %zu bytes, %d ticks flown, %d marks%s\n", outPath.c_str(), result.bytes.size(),
              result.status.ticks, result.status.marks,
              result.thirdMark ? ", ended at the third mark" : "");
  processExit(0);
}

} // namespace

int main(int argc, char** argv) {
  return runTool("zebranium-fly", argc, argv, fly);
}
