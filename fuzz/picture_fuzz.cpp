// SPDX-License-Identifier: GPL-2.0-or-later
// A PNG or a JPEG through the picture tool's readers and its framing into a
// small box: whatever the bytes, a picture read is within the limits, each
// of its pixels comes exactly once (an interlaced PNG's passes included),
// with palette indices exactly when it is indexed, and the framed picture
// keeps to its box. The last byte picks the box, the framing and whether it
// is sharp. Framing to the whole screen and quantising are
// fuzz_picture_convert's: they cost a screen's pixels a run.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "tools/picture/picture_framing.h"
#include "tools/picture/picture_input.h"

namespace {

// Every pixel exactly once, in rows the picture has, before the framer.
class CheckingSink final : public PictureRowSink {
public:
  CheckingSink(PictureFramer& framer, const PictureLimits& limits)
      : framer_(framer), limits_(limits) {}

  void begin(const SourcePicture& picture) override {
    if (begun_ || picture.width < 1 || picture.height < 1 ||
        static_cast<uint32_t>(picture.width) > limits_.maxSide ||
        static_cast<uint32_t>(picture.height) > limits_.maxSide ||
        static_cast<uint64_t>(picture.width) * static_cast<uint64_t>(picture.height) >
            limits_.maxPixels)
      __builtin_trap();
    begun_ = true;
    picture_ = picture;
    seen_.assign(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height), false);
    framer_.begin(picture);
  }

  void pixels(int y, int first, int step, int count, const uint8_t* rgba,
              const uint8_t* indices) override {
    if (!begun_ || y < 0 || y >= picture_.height || first < 0 || step < 1 || count < 1 ||
        first + static_cast<int64_t>(count - 1) * step >= picture_.width || !rgba ||
        (indices != nullptr) != picture_.indexed)
      __builtin_trap();
    for (int i = 0; i < count; ++i) {
      const size_t at = static_cast<size_t>(y) * static_cast<size_t>(picture_.width) +
                        static_cast<size_t>(first + i * step);
      if (seen_[at])
        __builtin_trap(); // twice
      seen_[at] = true;
    }
    framer_.pixels(y, first, step, count, rgba, indices);
  }

  bool whole() const {
    for (const bool s : seen_)
      if (!s)
        return false;
    return begun_;
  }

private:
  PictureFramer& framer_;
  const PictureLimits& limits_;
  bool begun_ = false;
  SourcePicture picture_;
  std::vector<bool> seen_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1)
    return 0;
  const uint8_t bits = data[size - 1];
  const int widths[] = {1, 3, 16, 40};
  const int heights[] = {1, 2, 10, 25};
  const int width = widths[bits & 3], height = heights[(bits >> 2) & 3];
  const int framings = ((bits >> 4) & 3) % 3;
  const Framing framing = framings == 0   ? Framing::Fit
                          : framings == 1 ? Framing::Fill
                                          : Framing::Stretch;
  PictureLimits limits;
  // Few pixels in all, so that no run decodes more than that, and sides to
  // 2048, beyond which a row only takes longer to weigh (the tool's own
  // limits are the unit tests').
  limits.maxSide = 2048;
  limits.maxPixels = uint64_t{1} << 16;
  // One framer for each choice, used again: a new one starts with a
  // screen's pixels.
  static std::map<int, PictureFramer> framers;
  const int key = bits & 0xBF;
  PictureFramer& framer =
      framers.try_emplace(key, framing, width, height, (bits & 0x80) != 0).first->second;
  CheckingSink sink(framer, limits);
  SourcePicture picture;
  std::string error;
  if (!readPicture(inputAsFile(data, size), limits, sink, picture, error))
    return 0;
  if (!sink.whole())
    __builtin_trap(); // read, yet pixels missing
  if (!framer.coversAPixel())
    return 0;
  const FramedPicture framed = framer.finish();
  if (framed.width != width || framed.height != height ||
      framed.rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4 ||
      framed.areaX < 0 || framed.areaY < 0 || framed.areaX + framed.areaWidth > width ||
      framed.areaY + framed.areaHeight > height || framed.areaWidth < 1 || framed.areaHeight < 1)
    __builtin_trap();
  return 0;
}
