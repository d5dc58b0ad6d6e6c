// SPDX-License-Identifier: GPL-2.0-or-later
// The WebAssembly runner has no FFmpeg: --video is refused before the run, as
// a missing encoder is in the native runner.
#include "platform/headless/video_file.h"

std::unique_ptr<VideoSink> openVideoFile(const VideoFileSettings& settings, std::string& error) {
  error = "--video: " + settings.path + ": this build of the runner has no video encoder";
  return nullptr;
}
