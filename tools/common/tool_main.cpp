// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/common/tool_main.h"

#include <cstdio>
#include <exception>
#include <new>

#include "platform/files/os_calls.h"
#include "platform/files/program_info.h"
#include "platform/files/write_signals.h"

int runTool(const char* name, const char* usage, int argc, char** argv,
            int (*body)(int argc, char** argv)) {
  ignoreWriteSignals();
  ProgramArguments arguments(argc, argv);
  argc = arguments.count();
  argv = arguments.values();
  try {
    const ProgramAsk ask = programAskIn(argc, argv);
    if (ask != ProgramAsk::Run)
      return answerProgramAsk(ask, name, usage);
    return body(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: out of memory\n", name);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", name, e.what());
  } catch (...) {
    std::fprintf(stderr, "%s: stopped by an unexpected failure\n", name);
  }
  return 2;
}
