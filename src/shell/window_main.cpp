// The demo in a window.
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "platform/live/window_host.h"
#include "platform/pc/pc.h"
#include "platform/viewer/program_info.h"
#include "platform/viewer/show_folder.h"
#include "shell/program_entry.h"
#include "shell/show_files.h"

namespace {

constexpr const char* USAGE =
    "usage: zebranium [--help | --version]\n"
    "The show in a window; any other argument is ignored, as it always was.\n"
    "Its files are read from the current folder when it holds them, else from\n"
    "ZEBRANIUM_DATA, else from the folder the show is installed with.\n"
    "Keys: Escape ends the show; F7/F8 volume, F9 pause, F10 hold fast,\n"
    "F12 screenshot, Alt+Enter fullscreen.\n"
    "Environment: ZEBRANIUM_DATA, ZEBRANIUM_PACE=native|period, ZEBRANIUM_SCREENSHOTS.\n";

} // namespace

int main(int argc, char** argv) {
  const ProgramAsk ask = programAskIn(argc, argv);
  if (ask != ProgramAsk::Run)
    return answerProgramAsk(ask, "zebranium", USAGE);
  if (!startWindowHost(argc, argv))
    return 1;
  // Only now: the window's screenshots and trace stay in the folder it was
  // started in.
  std::string error;
  if (!enterShowFolder(std::vector<std::string>(std::begin(SHOW_FILES), std::end(SHOW_FILES)),
                       error))
    std::fprintf(stderr, "zebranium: %s\n", error.c_str());
  const int status = runProgram() & 0xFF;
  processExit(status);
}
