// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/files/program_info.h"

#include "platform/files/os_calls.h"

#include "zebranium_version.h"

// Recognises the options that ask about the program itself and answers them; ProgramAsk::Run means
// that none was given and the program should do its work.
ProgramAsk programAskOf(const std::string& arg) {
  if (arg == "--help" || arg == "-h")
    return ProgramAsk::Help;
  if (arg == "--version")
    return ProgramAsk::Version;
  return ProgramAsk::Run;
}

ProgramAsk programAskIn(int argc, char** argv) {
  // Starts at 1 to skip the program's name. The first match wins, so "--version --help" asks for
  // the version.
  for (int i = 1; i < argc && argv && argv[i]; ++i) {
    const ProgramAsk ask = programAskOf(argv[i]);
    if (ask != ProgramAsk::Run)
      return ask;
  }
  return ProgramAsk::Run;
}

std::string programVersionLine(const char* program) {
  return std::string(program) + " " + ZEBRANIUM_VERSION;
}

int answerProgramAsk(ProgramAsk ask, const char* program, const char* usage) {
  if (ask == ProgramAsk::Version)
    showAnswer(program, programVersionLine(program) + "\n");
  else if (ask == ProgramAsk::Help)
    showAnswer(program, usage);
  return 0;
}
