// A scene flown tick by tick as the show's scene loop flies it, the command
// bytes coming from the keyboard (after any replayed stream) and recorded.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "display/types.h"

struct FlightStatus {
  int ticks = 0; // ticks so far, replayed ones included
  int marks = 0;
  bool replaying = false;
};

// The window title: "zebranium-fly: tick 12, marks 1", "(replaying)" while a
// stream is played.
std::string flightTitle(const FlightStatus& status);

struct FlightSetup {
  std::string scenePath;
  std::vector<uint8_t> replay; // played first, one byte a tick; recording goes on from its end
  Palette palette{};           // put on the DAC at the start
  std::function<void(const FlightStatus&)> onTick; // after every tick
};

struct FlightResult {
  std::vector<uint8_t> bytes; // the replayed stream, then one byte per recorded tick
  FlightStatus status;
  bool thirdMark = false; // the flight ended as the show's scene does, at its third mark
};

// The palette the show's scene is seen in: title palette 5 with the green
// tint, read from a title file; a plain grey ramp on the face shades when
// the file cannot be read.
Palette scenePalette(const std::string& titleFile);

// Runs on whichever host is started. False with a reason when the scene
// cannot be loaded. Ends at Escape (or a closed window) or the third mark.
bool flyScene(const FlightSetup& setup, FlightResult& result, std::string& error);
