// SPDX-License-Identifier: GPL-2.0-or-later
// The command line of zebranium-render.
#pragma once

#include <string>
#include <vector>

#include "platform/files/program_info.h"
#include "platform/headless/headless.h"
#include "platform/viewer/picture_scaler.h"

// The largest edge --video-size takes (its peak memory is in the README).
constexpr int VIDEO_EDGE_MAX = 4096;
constexpr int VIDEO_EDGE_MIN = 16;
constexpr double VIDEO_HOLD_DEFAULT = 5.0;
// The longest --hold: an hour of the last screen is already more than anyone
// watches.
constexpr double VIDEO_HOLD_LONGEST = 3600.0;

struct RunnerOptions {
  ProgramAsk ask = ProgramAsk::Run; // --help or --version: nothing is run
  std::string dataDir;              // --data; "" finds the show's files as the window does
  std::string keysText;             // the --keys lists as given, for a capture's metadata
  HeadlessOptions host;
  std::string videoPath; // --video: the run, or a part of it, as one video file
  bool videoNative = false;
  bool videoSizeGiven = false;
  int videoWidth = 1440;
  int videoHeight = 1080;
  bool lookGiven = false;                 // --look
  PictureLook look = PictureLook::Smooth; // how the picture is enlarged into the frames
  double fromSeconds = 0; // --from; the part's end, --to, bounds the run as --until does
  double toSeconds = 0;   // 0: none
};

// Parses argv; on a bad option returns false with a message that says what
// was wrong. --help and --version end the parsing with options.ask set.
bool parseRunnerOptions(const std::vector<std::string>& args, RunnerOptions& options,
                        std::string& error);

// Parses one --keys list ("enter@0.5,esc@40:2").
bool parseKeyList(const std::string& list, std::vector<ScriptedKey>& keys, std::string& error);

extern const char* const RUNNER_USAGE;
