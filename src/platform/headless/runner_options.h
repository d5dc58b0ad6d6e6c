// The command line of zebranium-render.
#pragma once

#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/viewer/program_info.h"

struct RunnerOptions {
  ProgramAsk ask = ProgramAsk::Run; // --help or --version: nothing is run
  std::string dataDir;              // --data; "" finds the show's files as the window does
  HeadlessOptions host;
  std::string videoPath; // --video: the whole run as one video file
  bool videoNative = false;
  int videoWidth = 1440;
  int videoHeight = 1080;
};

// Parses argv; on a bad option returns false with a message that says what
// was wrong. --help and --version end the parsing with options.ask set.
bool parseRunnerOptions(const std::vector<std::string>& args, RunnerOptions& options,
                        std::string& error);

// Parses one --keys list ("enter@0.5,esc@40:2").
bool parseKeyList(const std::string& list, std::vector<ScriptedKey>& keys, std::string& error);

extern const char* const RUNNER_USAGE;
