// Choosing the host that stands behind the emulated PC (pc.h). Exactly one is
// started, before the program runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class Pace {
  Period, // every emulated hardware access costs what it cost on a 486 (pace.h)
  Native  // computing time alone paces the show
};

// The window. Returns false (after printing why on standard error) when no
// display can be opened. Honours ZEBRANIUM_PACE=native.
bool startLiveHost(int argc, char** argv);

struct ScriptedKey {
  uint8_t scanCode = 0; // set-1 make code
  uint8_t ascii = 0;    // what the BIOS buffer gets with it
  uint64_t atUs = 0;    // press time, virtual microseconds from the start
  uint64_t holdUs = 100000;
};

struct HeadlessOptions {
  Pace pace = Pace::Period;
  std::vector<ScriptedKey> keys;
  double untilSeconds = 0.0; // 0: no bound
  std::string tracePath;     // one line per delayMs / sleepSeconds
  std::string framesDir;     // one PNG per 1/70 s of virtual time
  std::string wavPath;       // what the sound device played
  bool audioOutput = true;   // whether the host offers a sound output at all
  bool recordPorts = false;  // keep a log of port accesses (tests)
  std::vector<std::string>
      environment; // "NAME=value"; the process's own when empty and inheritEnvironment
  bool inheritEnvironment = true;
};

// Virtual time, scripted input, captured output. May be called again to start
// a fresh machine (tests do).
void startHeadlessHost(const HeadlessOptions& options);

// Finishes the host's outputs (trace, frames, WAV, window) without exiting.
void finishHost(int status);
