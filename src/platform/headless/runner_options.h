// The command line of zebranium-render.
#pragma once

#include <string>
#include <vector>

#include "platform/headless/headless.h"

struct RunnerOptions {
  std::string dataDir = ".";
  HeadlessOptions host;
  std::string videoPath; // --video: the whole run as one video file
  bool videoNative = false;
  int videoWidth = 1440;
  int videoHeight = 1080;
};

// Parses argv; on a bad option returns false with a message that says what
// was wrong.
bool parseRunnerOptions(const std::vector<std::string>& args, RunnerOptions& options,
                        std::string& error);

// Parses one --keys list ("enter@0.5,esc@40:2").
bool parseKeyList(const std::string& list, std::vector<ScriptedKey>& keys, std::string& error);

extern const char* const RUNNER_USAGE;
