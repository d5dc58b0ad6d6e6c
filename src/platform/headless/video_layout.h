// Where the screen goes in a video picture: the 4:3 shape of the monitor, as
// large as fits, centred; enlarged by whole factors with plain pixel copies,
// the last small step filtered.
#pragma once

#include <string>

struct VideoPlacement {
  int x = 0; // the picture inside the frame
  int y = 0;
  int w = 0;
  int h = 0;
  int factorX = 1; // whole enlargement of the screen image before the filtered step
  int factorY = 1;
};

// For a frame of width x height of a screen image of sourceWidth x
// sourceHeight; evenOnly keeps every edge on even pixels (4:2:0 chroma).
VideoPlacement placeVideoPicture(int width, int height, int sourceWidth, int sourceHeight,
                                 bool evenOnly);

// The video file's kind by its name: ".mkv" (lossless), ".mp4" (for sharing).
enum class VideoContainer { Unknown, Matroska, Mp4 };
VideoContainer videoContainerOf(const std::string& path);
