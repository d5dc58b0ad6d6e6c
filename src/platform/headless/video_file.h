// A video file of the whole run, written with FFmpeg: every scanout frame once,
// the sound placed at its virtual time. The container follows the name:
// ".mkv" is lossless (FFV1 and FLAC), ".mp4" for sharing (H.264 yuv420p, AAC).
#pragma once

#include <memory>
#include <string>

#include "platform/headless/headless.h"

struct VideoFileSettings {
  std::string path;
  bool native = false; // the frames as the screen image draws them (640x400)
  int width = 1440;    // otherwise the picture's size
  int height = 1080;
  double runSeconds = 0; // the run's length when known, for the progress line
  bool progress = false; // a progress line on standard error
};

// Checks the encoders and opens the file; null with a reason when either
// cannot be had.
std::unique_ptr<VideoSink> openVideoFile(const VideoFileSettings& settings, std::string& error);
