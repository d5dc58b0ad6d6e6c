// SPDX-License-Identifier: GPL-2.0-or-later
// The demo in a window.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files/os_calls.h"
#include "platform/files/program_info.h"
#include "platform/files/show_folder.h"
#include "platform/files/write_signals.h"
#include "platform/live/window_host.h"
#include "platform/pc/pc.h"
#include "platform/versions/data_option.h"
#include "platform/versions/version_folder.h"
#include "platform/viewer/window_options.h"
#include "shell/program_entry.h"
#include "shell/show_files.h"

namespace {

constexpr const char* USAGE =
    "usage: zebranium [--data DIR|ZIP] [--fullscreen] [--window WxH] [--display N]\n"
    "                 [--look sharp|smooth|crt] [--no-settings] [--help | --version]\n"
    "The show in a window; any other argument is ignored, as it always was.\n"
    "Its files are read from the current folder when it holds them, else from\n"
    "ZEBRANIUM_DATA, else from the folder the show is installed with.\n"
    "  --data DIR|ZIP  a version of the show: a folder of its files, or a zip of\n"
    "                  them (zebranium-pack) laid over the show's own\n"
    "  --fullscreen    starts fullscreen\n"
    "  --window WxH    starts in a window of W x H pixels (at least 320x240)\n"
    "  --display N     opens on display N (0 for the first)\n"
    "  --look LOOK     the picture's look: sharp (whole pixels), smooth (the\n"
    "                  default) or crt (scanlines and an aperture grille)\n"
    "  --no-settings   neither reads nor writes the settings the window keeps\n"
    "                  ($XDG_CONFIG_HOME/zebranium/settings, or ~/.config/...)\n"
    "Keys: Escape ends the show; F7/F8 volume, M mute, F9 pause, F10 hold fast,\n"
    "F11 look, F12 screenshot, Alt+Enter fullscreen.\n"
    "Environment: ZEBRANIUM_DATA, ZEBRANIUM_PACE=native|period, ZEBRANIUM_SCREENSHOTS,\n"
    "ZEBRANIUM_VSYNC=auto|on|off.\n";

} // namespace

int main(int argc, char** argv) {
  ignoreWriteSignals();
  ProgramArguments arguments(argc, argv);
  argc = arguments.count();
  argv = arguments.values();
  const ProgramAsk ask = programAskIn(argc, argv);
  if (ask != ProgramAsk::Run)
    return answerProgramAsk(ask, "zebranium", USAGE);
  reclaimVersionFolders();
  const std::vector<std::string> names(std::begin(SHOW_FILES), std::end(SHOW_FILES));
  std::string data;
  std::string error;
  WindowOptions options;
  if (!dataOptionIn(argc, argv, data, error) || !parseWindowOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "zebranium: %s\n%s", error.c_str(), USAGE);
    return 2;
  }
  // A version is refused, or laid out, before any window opens.
  std::string folder;
  if (!data.empty() && !playFolderOf(data, names, folder, error)) {
    std::fprintf(stderr, "zebranium: --data %s\n", error.c_str());
    return 2;
  }
  if (!startWindowHost(argc, argv, &options))
    return 1;
  // Only now: the window's screenshots and trace stay in the folder it was
  // started in.
  if (folder.empty()) {
    if (!enterShowFolder(names, error))
      std::fprintf(stderr, "zebranium: %s\n", error.c_str());
  } else {
    int reason = 0;
    if (!enterFolder(folder, reason)) {
      std::fprintf(stderr, "zebranium: --data %s: %s\n", data.c_str(), std::strerror(reason));
      processExit(2);
    }
  }
  const int status = runProgram() & 0xFF;
  processExit(status);
}
