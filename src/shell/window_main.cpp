// SPDX-License-Identifier: GPL-2.0-or-later
// The demo in a window.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files/os_calls.h"
#include "platform/files/program_guard.h"
#include "platform/files/program_info.h"
#include "platform/files/show_folder.h"
#include "platform/files/write_signals.h"
#include "platform/live/window_host.h"
#include "platform/pc/pc.h"
#include "platform/versions/data_option.h"
#include "platform/versions/version_folder.h"
#include "platform/viewer/jump_options.h"
#include "platform/viewer/window_options.h"
#include "shell/program_entry.h"
#include "shell/show_files.h"
#include "shell/show_parts.h"

namespace {

// Plays the show in a window, from the command line to the last exit. The arguments are read in
// several passes, a version named by --data is made ready, the host is started, and the process
// then moves to the folder holding the show's files and plays. Bad options or a refused version
// end with status 2 before the host starts, and a host that fails to start gives 1. Once it has
// started, the way out is processExit, not a return to main.
constexpr const char* USAGE =
    "usage: zebranium [--data DIR|ZIP] [--part NAME | --at SECONDS] [--loop]\n"
    "                 [--keys-out FILE] [--fullscreen] [--window WxH] [--display N]\n"
    "                 [--look sharp|smooth|crt] [--no-settings] [--help | --version]\n"
    "The show in a window; any other argument is ignored, as it always was.\n"
    "Its files are read from the current folder when it holds them, else from\n"
    "ZEBRANIUM_DATA, else from the folder the show is installed with.\n"
    "  --data DIR|ZIP   a version of the show: a folder of its files, or a zip of\n"
    "                   them (zebranium-pack) laid over the show's own\n"
    "  --part NAME      start there after the sound setup: Start-up, Title pictures,\n"
    "                   Sprite sequence, Fly-through, Closing picture, Credits (any\n"
    "                   case), or its number from 1\n"
    "  --at SECONDS     start that many seconds after the end of the sound setup\n"
    "  --loop           play the show again after the credits, until Escape or a close\n"
    "  --keys-out FILE  at the end, the keys the show saw as a --keys list:\n"
    "                   zebranium-render --keys @FILE renders what was watched\n"
    "  --fullscreen     starts fullscreen\n"
    "  --window WxH     starts in a window of W x H pixels (at least 320x240)\n"
    "  --display N      opens on display N (0 for the first)\n"
    "  --look LOOK      the picture's look: sharp (whole pixels), smooth (the\n"
    "                   default) or crt (scanlines and an aperture grille)\n"
    "  --no-settings    neither reads nor writes the settings the window keeps\n"
    "                   ($XDG_CONFIG_HOME/zebranium/settings, or ~/.config/...)\n"
    "Keys: Escape ends the show; F5/F6 part back/on (F5 after the end: again),\n"
    "F7/F8 volume, M mute, F9 pause, F10 hold fast, F11 look, F12 screenshot,\n"
    "Alt+Enter fullscreen.\n"
    "Environment: ZEBRANIUM_DATA, ZEBRANIUM_PACE=native|period, ZEBRANIUM_SCREENSHOTS,\n"
    "ZEBRANIUM_TRACE, ZEBRANIUM_VSYNC=auto|on|off.\n";

// The program, again and again while the window asks for a fresh one.
[[noreturn]] void playShow() {
  for (;;) {
    // The mask keeps the low byte, as a process status does: a failed start-up returns -1, which
    // becomes 255 here, while a full run stays 0.
    const int status = runProgram() & 0xFF;
    if (!windowHostRunsAgain(status))
      processExit(status);
    // Reached only when another run follows. The title pictures and palettes of the last run go
    // first, so the next one loads its own from a clean start.
    releaseRunMemory();
  }
}

int run(int argc, char** argv) {
  ProgramArguments arguments(argc, argv);
  argc = arguments.count();
  argv = arguments.values();
  const ProgramAsk ask = programAskIn(argc, argv);
  // Answered before any version folder is touched or any other option is parsed.
  if (ask != ProgramAsk::Run)
    return answerProgramAsk(ask, "zebranium", USAGE);
  reclaimVersionFolders();
  const std::vector<std::string> names(std::begin(SHOW_FILES), std::end(SHOW_FILES));
  std::string data;
  std::string error;
  WindowOptions options;
  // The order matters: when --data is wrong the window options are not parsed, so error still
  // holds the first complaint.
  if (!dataOptionIn(argc, argv, data, error) || !parseWindowOptions(argc, argv, options, error)) {
    showFailure("zebranium", "zebranium: " + error + "\n" + USAGE);
    return 2;
  }
  WindowStart start;
  start.show = true;
  start.window = options;
  // Must be filled before jumpOptionsIn, which is given this list along with start.
  start.parts.assign(std::begin(SHOW_PARTS), std::end(SHOW_PARTS));
  if (!jumpOptionsIn(argc, argv, start.parts, start, error)) {
    std::fprintf(stderr, "zebranium: %s\n%s", error.c_str(), USAGE);
    return 2;
  }
  // A version is refused, or laid out, before any window opens.
  std::string folder;
  // folder stays empty without --data, and that is what later picks between the show's own folder
  // and the version's.
  if (!data.empty() && !playFolderOf(data, names, folder, error)) {
    showFailure("zebranium", "zebranium: --data " + error + "\n");
    return 2;
  }
  if (!startWindowHost(argc, argv, start))
    return 1;
  // Only now: the window's screenshots and trace stay in the folder it was
  // started in.
  if (folder.empty()) {
    // A failure here is only reported. The run still goes on, and the show's own start-up steps
    // then fail on what they cannot load.
    if (!enterShowFolder(names, error))
      std::fprintf(stderr, "zebranium: %s\n", error.c_str());
  } else {
    int reason = 0;
    if (!enterFolder(folder, reason)) {
      std::fprintf(stderr, "zebranium: --data %s: %s\n", data.c_str(), std::strerror(reason));
      processExit(2);
    }
  }
  // Has to come before playShow, which never returns.
  windowHostSetRunAgain(playShow);
  playShow();
}

} // namespace

int main(int argc, char** argv) {
  ignoreWriteSignals();
  return runGuarded("zebranium", [&]() { return run(argc, argv); });
}
