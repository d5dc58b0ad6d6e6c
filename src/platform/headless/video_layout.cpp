/*
 * Fits a 4:3 picture into a frame and finds how far the source image must be enlarged to cover it.
 * The size is settled first, then made even if asked, then centred; the factors come last because
 * they depend on the final size. Separately, a file name's ending selects the container.
 */
#include "platform/headless/video_layout.h"

namespace {

// The whole factor that first takes a source edge to at least the destination
// edge.
int wholeFactor(int destination, int source) {
  if (source <= 0 || destination <= source)
    return 1;
  // Division rounded up: 1440 from 640 gives 2079 / 640 = 3.
  return (destination + source - 1) / source;
}

} // namespace

VideoPlacement placeVideoPicture(int width, int height, int sourceWidth, int sourceHeight,
                                 bool evenOnly) {
  VideoPlacement p;
  if (width <= 0 || height <= 0)
    return p;
  const long long w = width;
  const long long h = height;
  if (w * 3 >= h * 4) {
    p.h = height;
    p.w = static_cast<int>((h * 4 + 1) / 3);
  } else {
    p.w = width;
    p.h = static_cast<int>((w * 3 + 2) / 4);
  }
  if (p.w > width)
    p.w = width;
  if (p.h > height)
    p.h = height;
  if (evenOnly) {
    p.w &= ~1;
    p.h &= ~1;
  }
  p.x = (width - p.w) / 2;
  p.y = (height - p.h) / 2;
  if (evenOnly) {
    // Centring can give an odd offset even for even sizes: 1366x768 holds 1024x768 at x = 171,
    // which becomes 170.
    p.x &= ~1;
    p.y &= ~1;
  }
  p.factorX = wholeFactor(p.w, sourceWidth);
  p.factorY = wholeFactor(p.h, sourceHeight);
  return p;
}

VideoContainer videoContainerOf(const std::string& path) {
  auto endsWith = [&](const char* suffix) {
    const std::string s(suffix);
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
  return VideoContainer::Unknown;
}
