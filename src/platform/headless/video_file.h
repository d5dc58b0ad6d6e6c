// SPDX-License-Identifier: GPL-2.0-or-later
// A video file of the run, or of a part of it, written with FFmpeg: every
// scanout frame once, the sound placed at its virtual time, the parts of the
// run as chapters. The container follows the name: ".mkv" is lossless (FFV1
// and FLAC), ".mp4" for sharing (H.264 yuv420p, AAC), ".webm" open web
// formats (VP9, Opus), ".gif" a looping clip in the screen's own palettes.
// The bytes go to a temporary file beside the target, which replaces it only
// once the file is complete.
#pragma once

#include <memory>
#include <string>

#include "platform/headless/headless.h"
#include "platform/viewer/picture_scaler.h"

struct VideoFileSettings {
  std::string path;
  bool native = false; // the frames as --frames draws them (640x400)
  int width = 1440;    // otherwise the picture's size
  int height = 1080;
  PictureLook look = PictureLook::Smooth; // of the enlarged frames
  std::string title;                      // the file's title in its metadata
  std::string comment;                    // and its comment: what made it, and how
  double runSeconds = 0;                  // the part's length when known, for the progress line
  bool progress = false;                  // a progress line on standard error
};

// Checks the encoders and makes the temporary file; null with a reason when
// either cannot be had.
std::unique_ptr<VideoSink> openVideoFile(const VideoFileSettings& settings, std::string& error);
