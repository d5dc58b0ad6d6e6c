// SPDX-License-Identifier: GPL-2.0-or-later
// A version checked as the show will play it: laid over the show's own
// files as the players lay it, every file for its kind, pictures 5 and 6 as
// stage 2 and the scene use them, the flight's marks, the scene over the
// flight (or over a sample path when the flight is the show's own) frame by
// frame, and the time each part of the show starts.
#pragma once

#include <string>
#include <vector>

#include "tools/check/findings.h"
#include "tools/check/part_times.h"

// Thresholds (README, "Checking a version").
constexpr int UNCOVERED_IN_A_FRAME = 64;      // pixels; fewer are seams between faces
constexpr int FAR_OVER_NEAR_IN_A_FRAME = 500; // pixels of far faces painted over near ones
constexpr double FAR_OVER_NEAR_FRAMES = 0.05; // share of frames past that, to be broken
constexpr double PLAY_LIMIT_SECONDS = 1800;   // virtual time the show is played for at most

struct CheckedFile {
  std::string name;
  bool version = false; // the version's own, else the show's
  std::string kind;     // what it is, in a few words
};

struct SceneFigures {
  bool checked = false;
  bool samplePath = false; // the flight is the show's own, made for its own scene
  int frames = 0;
  int uncoveredFrames = 0; // past UNCOVERED_IN_A_FRAME
  int mostUncovered = 0;
  int mostUncoveredFrame = 0;
  int farFrames = 0; // past FAR_OVER_NEAR_IN_A_FRAME
  int mostFar = 0;
  int mostFarFrame = 0;
  std::vector<std::string> pictures; // written with picturesDir
};

struct VersionReport {
  bool zip = false;
  std::vector<CheckedFile> files;
  Findings findings;
  SceneFigures scene;
  PartTimes parts;
  std::string partsError; // why the parts could not be timed
  bool broken() const;
};

// The sample path: a full turn on the spot, a look up and down, twenty
// moves ahead and a full turn there.
std::vector<uint8_t> samplePath();

// False with the reason when data is neither a folder nor a version zip the
// players take. picturesDir: where the worst frames go ("" for none).
bool checkVersion(const std::string& data, const std::string& picturesDir, VersionReport& report,
                  std::string& error);
