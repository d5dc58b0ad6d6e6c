// The kind of video file a name asks for.
#pragma once

#include <string>

// ".mkv" (lossless), ".mp4" (for sharing); the case of the extension does not
// matter.
enum class VideoContainer { Unknown, Matroska, Mp4 };
VideoContainer videoContainerOf(const std::string& path);
