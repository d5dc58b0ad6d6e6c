// SPDX-License-Identifier: GPL-2.0-or-later
// When each part of the show starts, as the headless runner plays a version
// in virtual time with the sound set up as `zebranium-render --keys
// pgdn@0.2,enter@0.4` does (no sound card). The run goes on in a child
// process, so that whatever the show does at its end, or on a file it cannot
// use, ends only that.
#pragma once

#include <string>
#include <vector>

struct PartStart {
  std::string name; // "Title pictures", ...
  double seconds = 0;
};

struct PartTimes {
  std::vector<PartStart> parts;
  bool ended = false; // the show ran to its end by itself
};

// Plays the show's files in folder (a version laid out to play) for at most
// limitSeconds of virtual time. False with the reason when it could not run
// (always in the Windows build, which makes no child process).
bool playForPartTimes(const std::string& folder, double limitSeconds, PartTimes& times,
                      std::string& error);
// Whether this build times the parts at all.
bool partTimesMade();
