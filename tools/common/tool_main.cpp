// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/common/tool_main.h"

#include "platform/files/os_calls.h"
#include "platform/files/program_guard.h"
#include "platform/files/program_info.h"
#include "platform/files/write_signals.h"

namespace {
// The name toolSay puts before a message until runTool sets the tool's own.
const char* running = "zebranium";
} // namespace

int runTool(const char* name, const char* usage, int argc, char** argv,
            int (*body)(int argc, char** argv)) {
  // Set first, so that messages from body carry the right name. Only the pointer is kept: name
  // must stay valid as long as toolSay may be called, as a string literal does.
  running = name;
  ignoreWriteSignals();
  return runGuarded(name, [&]() {
    ProgramArguments arguments(argc, argv);
    const ProgramAsk ask = programAskIn(arguments.count(), arguments.values());
    if (ask != ProgramAsk::Run)
      return answerProgramAsk(ask, name, usage);
    return body(arguments.count(), arguments.values());
  });
}

void toolSay(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", running, message.c_str());
}

int toolFail(const std::string& message, int status) {
  toolSay(message);
  return status;
}
