// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/viewer/picture_scaler.h"

#include <cstring>

#include "platform/viewer/picture_geometry.h"

// A linear reduction from the enlarged edge to the destination samples the
// enlarged texels around each destination pixel's centre; two texels that
// copy one source pixel give that pixel unblended.
void PictureScaler::taps(std::vector<Tap>& into, int source, int destination) {
  into.assign(static_cast<size_t>(destination), Tap{});
  const int factor = wholeFactor(destination, source);
  const long long enlarged = static_cast<long long>(factor) * source;
  for (int x = 0; x < destination; ++x) {
    Tap& t = into[static_cast<size_t>(x)];
    if (enlarged == destination) {
      t.a = t.b = x / factor;
      continue;
    }
    // Centre of x in enlarged texels, less half a texel: (2x+1)E/2D - 1/2.
    const long long twice = 2LL * destination;
    const long long numerator = (2LL * x + 1) * enlarged - destination;
    long long texel = 0;
    long long weight = 0;
    if (numerator > 0) {
      texel = numerator / twice;
      weight = ((numerator % twice) * 256 + destination) / twice;
    }
    const long long next = texel + 1 < enlarged ? texel + 1 : enlarged - 1;
    t.a = static_cast<int>(texel / factor);
    t.b = static_cast<int>(next / factor);
    t.weight = t.a == t.b ? 0 : static_cast<uint32_t>(weight);
    if (t.weight >= 256) {
      t.a = t.b;
      t.weight = 0;
    }
  }
}

namespace {
inline uint32_t blend(uint32_t a, uint32_t b, uint32_t weight) {
  const uint32_t keep = 256 - weight;
  const uint32_t rb = (((a & 0xFF00FF) * keep + (b & 0xFF00FF) * weight) >> 8) & 0xFF00FF;
  const uint32_t g = (((a & 0x00FF00) * keep + (b & 0x00FF00) * weight) >> 8) & 0x00FF00;
  return rb | g;
}
} // namespace

// One source row at the destination width, kept while consecutive
// destination rows use it.
const uint32_t* PictureScaler::expanded(const ScreenPicture& picture, int row, int slot) {
  std::vector<uint32_t>& line = lines_[slot];
  if (lineRow_[slot] == row)
    return line.data();
  lineRow_[slot] = row;
  line.resize(static_cast<size_t>(width_));
  const uint8_t* source = picture.rows + static_cast<size_t>(row) * picture.width;
  for (int x = 0; x < width_; ++x) {
    const Tap& t = columns_[static_cast<size_t>(x)];
    const uint32_t a = picture.colours[source[t.a]];
    line[static_cast<size_t>(x)] = t.weight ? blend(a, picture.colours[source[t.b]], t.weight) : a;
  }
  return line.data();
}

void PictureScaler::draw(const ScreenPicture& picture, uint32_t* out, int pitch, int width,
                         int height) {
  if (width <= 0 || height <= 0 || !picture.rows)
    return;
  if (picture.width != sourceWidth_ || width != width_) {
    taps(columns_, picture.width, width);
    sourceWidth_ = picture.width;
  }
  if (picture.height != sourceHeight_ || height != height_) {
    taps(rows_, picture.height, height);
    sourceHeight_ = picture.height;
  }
  width_ = width;
  height_ = height;
  lineRow_[0] = lineRow_[1] = -1; // the picture itself may have changed
  for (int y = 0; y < height; ++y) {
    const Tap& t = rows_[static_cast<size_t>(y)];
    uint32_t* target = out + static_cast<size_t>(y) * static_cast<size_t>(pitch);
    // Slots by parity, so a row shared by two neighbours stays cached.
    const uint32_t* a = expanded(picture, t.a, t.a & 1);
    if (!t.weight) {
      std::memcpy(target, a, static_cast<size_t>(width) * 4);
      continue;
    }
    const uint32_t* b = expanded(picture, t.b, t.b & 1);
    for (int x = 0; x < width; ++x)
      target[x] = blend(a[x], b[x], t.weight);
  }
}

void drawPictureRgb(const ScreenPicture& picture, int width, int height,
                    std::vector<uint8_t>& rgb) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  PictureScaler scaler;
  scaler.draw(picture, pixels.data(), width, width, height);
  rgb.resize(pixels.size() * 3);
  for (size_t i = 0; i < pixels.size(); ++i) {
    rgb[i * 3] = static_cast<uint8_t>(pixels[i] >> 16);
    rgb[i * 3 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
    rgb[i * 3 + 2] = static_cast<uint8_t>(pixels[i]);
  }
}
