// SPDX-License-Identifier: GPL-2.0-or-later
// A runner built without FFmpeg (WebAssembly, Windows): --video is refused
// before the run, as a missing encoder is in the native runner.
#include "platform/headless/video_file.h"

// The build may say why it has none.
#ifndef ZEBRANIUM_NO_VIDEO_REASON
#define ZEBRANIUM_NO_VIDEO_REASON "this build of the runner has no video encoder"
#endif

std::unique_ptr<VideoSink> openVideoFile(const VideoFileSettings& settings, std::string& error) {
  error = "--video: " + settings.path + ": " + ZEBRANIUM_NO_VIDEO_REASON;
  return nullptr;
}
