// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/headless/video_kind.h"

VideoContainer videoContainerOf(const std::string& path) {
  auto endsWith = [&](const char* suffix) {
    const std::string s(suffix);
    // A path that is nothing but the suffix is refused too: ".mkv" is 4 characters, not more than
    // 4, and ends as Unknown. The test also keeps the unsigned subtraction below from wrapping on
    // short paths.
    if (path.size() <= s.size())
      return false;
    for (size_t i = 0; i < s.size(); ++i) {
      const char c = path[path.size() - s.size() + i];
      if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != s[i])
        return false;
    }
    return true;
  };
  if (endsWith(".mkv"))
    return VideoContainer::Matroska;
  if (endsWith(".mp4"))
    return VideoContainer::Mp4;
  if (endsWith(".webm"))
    return VideoContainer::WebM;
  if (endsWith(".gif"))
    return VideoContainer::Gif;
  return VideoContainer::Unknown;
}
