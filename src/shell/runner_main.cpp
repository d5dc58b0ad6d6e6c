// SPDX-License-Identifier: GPL-2.0-or-later
// The demo on the headless host: virtual time, scripted keys, captured
// frames, trace, sound and video.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>

#include "platform/files/os_calls.h"
#include "platform/files/program_guard.h"
#include "platform/files/show_folder.h"
#include "platform/files/write_signals.h"
#include "platform/headless/headless.h"
#include "platform/headless/runner_options.h"
#include "platform/headless/video_file.h"
#include "platform/pc/pc.h"
#include "platform/versions/version_folder.h"
#include "shell/program_entry.h"
#include "shell/show_files.h"

namespace {

std::vector<std::string> showNames() {
  return std::vector<std::string>(std::begin(SHOW_FILES), std::end(SHOW_FILES));
}

// The show's name, the title in a video's metadata.
constexpr const char* SHOW_TITLE = "ZeBRaNiUM";

int run(int argc, char** argv) {
  const std::vector<std::string> arguments = programArguments(argc, argv);
  RunnerOptions options;
  std::string error;
  if (!parseRunnerOptions(std::vector<std::string>(arguments.begin() + (arguments.empty() ? 0 : 1),
                                                   arguments.end()),
                          options, error)) {
    std::fprintf(stderr, "zebranium-render: %s\n%s", error.c_str(), RUNNER_USAGE);
    return 2;
  }
  if (options.ask != ProgramAsk::Run)
    return answerProgramAsk(options.ask, "zebranium-render", RUNNER_USAGE);
  reclaimVersionFolders();
  if (options.dataDir.empty()) {
    // Found as the window finds them; when that fails the show says what it lacks.
    if (!enterShowFolder(showNames(), error))
      std::fprintf(stderr, "zebranium-render: %s\n", error.c_str());
  } else {
    // A zip is laid out in a folder of its own, which goes when the run ends.
    std::string folder;
    if (!playFolderOf(options.dataDir, showNames(), folder, error)) {
      std::fprintf(stderr, "zebranium-render: --data %s\n", error.c_str());
      return 2;
    }
    int reason = 0;
    if (!enterFolder(folder, reason)) {
      std::fprintf(stderr, "zebranium-render: --data %s: %s\n", options.dataDir.c_str(),
                   std::strerror(reason));
      return 2;
    }
  }
  // The encoders and the file are had as the run starts, or not at all.
  std::unique_ptr<VideoSink> video;
  if (!options.videoPath.empty()) {
    VideoFileSettings settings;
    settings.path = options.videoPath;
    settings.native = options.videoNative;
    settings.width = options.videoWidth;
    settings.height = options.videoHeight;
    settings.look = options.look;
    settings.title = SHOW_TITLE;
    // Enough to make the capture again: the program's version and the keys.
    settings.comment = programVersionLine("zebranium-render") +
                       (options.keysText.empty() ? ", no --keys" : " --keys " + options.keysText);
    if (options.host.untilSeconds > 0)
      settings.runSeconds = options.host.untilSeconds - options.fromSeconds;
    settings.progress = errorsToTerminal();
    video = openVideoFile(settings, error);
    if (!video) {
      std::fprintf(stderr, "zebranium-render: %s\n", error.c_str());
      return 2;
    }
    options.host.video = video.get();
  }
  startHeadlessHost(options.host);
  const int status = runProgram() & 0xFF;
  processExit(status);
}

} // namespace

int main(int argc, char** argv) {
  ignoreWriteSignals();
  // An allocation that fails outside the show's own checks (a version zip
  // read whole, the host's buffers) is said, and the run's files still go.
  return runGuarded("zebranium-render", [&]() { return run(argc, argv); });
}
