// SPDX-License-Identifier: GPL-2.0-or-later
// The kind of video file a name asks for.
#pragma once

#include <string>

// ".mkv" (lossless), ".mp4" (for sharing), ".webm" (open web formats), ".gif"
// (a short looping clip); the case of the extension does not matter.
enum class VideoContainer { Unknown, Matroska, Mp4, WebM, Gif };
VideoContainer videoContainerOf(const std::string& path);

// The longest part of the run a .gif holds, in seconds.
constexpr double GIF_LONGEST_SECONDS = 30.0;
