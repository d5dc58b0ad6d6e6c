// SPDX-License-Identifier: GPL-2.0-or-later
// A scene flown tick by tick as the show's scene loop flies it, the command
// bytes coming from the keyboard (after any replayed stream) and recorded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "display/types.h"

struct FlightStatus {
  int ticks = 0; // ticks of the stream so far, replayed ones included
  int marks = 0;
  bool replaying = false;
  bool waiting = false; // no key yet since the start (or the replay's end): nothing recorded
};

// The window title: "zebranium-fly: tick 12, marks 1", with "(replaying)"
// while a stream is played and a word on the first key while waiting for it.
std::string flightTitle(const FlightStatus& status);

struct FlightSetup {
  std::string scenePath;
  // Played first, as fast as the machine goes, up to its third mark, which is
  // left out so that the flight goes on; recording goes on from there.
  std::vector<uint8_t> replay;
  Palette palette{}; // put on the DAC at the start
  // At the start, once the replay is played, and after every recorded tick.
  std::function<void(const FlightStatus&)> onStatus;
};

struct FlightResult {
  // The stream to write: the replay's played part, then one byte per
  // recorded tick; the replay as it was read when nothing was recorded.
  std::vector<uint8_t> bytes;
  FlightStatus status;
  size_t replayed = 0;         // bytes of the replay played
  size_t recorded = 0;         // ticks recorded after them
  bool replayCutShort = false; // the replay's third mark and what followed it left out
  bool thirdMark = false;      // the flight ended as the show's scene does, at its third mark
};

// How many bytes of a stream the show's scene plays before its third mark:
// the whole stream when it holds fewer than three.
size_t bytesBeforeThirdMark(const std::vector<uint8_t>& stream);

// The palette the show's scene is seen in: title palette 5 with the green
// tint, read from a title file; a plain grey ramp on the face shades when
// the file cannot be read.
Palette scenePalette(const std::string& titleFile);

// Runs on whichever host is started. False with a reason when the scene
// cannot be loaded. Ends at Escape (or a closed window) or the third mark.
bool flyScene(const FlightSetup& setup, FlightResult& result, std::string& error);
