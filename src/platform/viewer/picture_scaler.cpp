// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/viewer/picture_scaler.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

// The crt look works on the bytes of 0x00RRGGBB words.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr PictureLook LOOKS[] = {PictureLook::Sharp, PictureLook::Smooth, PictureLook::Crt};
constexpr const char* LOOK_NAMES[] = {"sharp", "smooth", "crt"};

// A scanline's brightness at d source rows from its centre: a smooth bump
// that leaves a dark gap between neighbours without leaving them apart.
// Plain arithmetic, so every host computes the same weights.
constexpr double BEAM_HALF_WIDTH = 0.75;
double beam(double d) {
  const double u = d / BEAM_HALF_WIDTH;
  return u >= 1.0 || u <= -1.0 ? 0.0 : (1.0 - u * u) * (1.0 - u * u);
}
constexpr double BEAM_AVERAGE = 0.8; // of beam(f) + beam(1 - f) over a row

// How deep the grille cuts the two colours a stripe does not pass, once
// there are three output columns to a source pixel; and how much of the
// light the grille and the gaps take is given back (the rest stays darker,
// as a screen behind glass is).
constexpr double MASK_DEPTH = 0.35;
constexpr double MASK_ONE = 128; // the grille's gains in 1/128
constexpr double MAKE_GOOD = 0.6;

// 0 where a step of ratio output pixels a source pixel is too small for the
// effect, 1 from three output pixels on.
double strength(double ratio) {
  return std::clamp((ratio - 1.5) / 1.5, 0.0, 1.0);
}

inline uint32_t blend(uint32_t a, uint32_t b, uint32_t weight) {
  const uint32_t keep = 256 - weight;
  const uint32_t rb = (((a & 0xFF00FF) * keep + (b & 0xFF00FF) * weight) >> 8) & 0xFF00FF;
  const uint32_t g = (((a & 0x00FF00) * keep + (b & 0x00FF00) * weight) >> 8) & 0x00FF00;
  return rb | g;
}

} // namespace

const char* pictureLookName(PictureLook look) {
  return LOOK_NAMES[static_cast<size_t>(look)];
}

bool pictureLookNamed(const std::string& name, PictureLook& look) {
  for (PictureLook l : LOOKS) {
    if (name == pictureLookName(l)) {
      look = l;
      return true;
    }
  }
  return false;
}

PictureLook nextPictureLook(PictureLook look) {
  return LOOKS[(static_cast<size_t>(look) + 1) % std::size(LOOKS)];
}

PictureRect lookPictureRect(PictureLook look, int width, int height, int sourceHeight) {
  PictureRect r{0, 0, std::max(width, 0), std::max(height, 0)};
  if (look != PictureLook::Sharp || sourceHeight <= 0 || height < sourceHeight)
    return r;
  r.h = height / sourceHeight * sourceHeight;
  r.w = std::min(width, static_cast<int>((4LL * r.h + 1) / 3));
  r.x = (width - r.w) / 2;
  r.y = (height - r.h) / 2;
  return r;
}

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

void PictureScaler::setLook(PictureLook look) {
  look_ = look;
}

void PictureScaler::layOut(const ScreenPicture& picture, int width, int height) {
  if (picture.width == sourceWidth_ && picture.height == sourceHeight_ && width == width_ &&
      height == height_ && look_ == laidOut_)
    return;
  sourceWidth_ = picture.width;
  sourceHeight_ = picture.height;
  width_ = width;
  height_ = height;
  laidOut_ = look_;
  if (look_ == PictureLook::Sharp) {
    // The nearest source pixel to each output pixel's centre.
    inner_ = lookPictureRect(look_, width, height, picture.height);
    nearest_.resize(static_cast<size_t>(inner_.w));
    for (int x = 0; x < inner_.w; ++x)
      nearest_[static_cast<size_t>(x)] =
          static_cast<int>((2LL * x + 1) * picture.width / (2LL * inner_.w));
    rows_.assign(static_cast<size_t>(inner_.h), Tap{});
    for (int y = 0; y < inner_.h; ++y)
      rows_[static_cast<size_t>(y)].a =
          static_cast<int>((2LL * y + 1) * picture.height / (2LL * inner_.h));
    return;
  }
  taps(columns_, picture.width, width);
  if (look_ == PictureLook::Smooth) {
    taps(rows_, picture.height, height);
    return;
  }
  // The crt look: each output row between the two scanlines nearest its
  // centre, their light falling off with the distance.
  const double across = strength(static_cast<double>(height) / picture.height);
  beams_.assign(static_cast<size_t>(height), Beam{});
  for (int y = 0; y < height; ++y) {
    const double s = (static_cast<double>(2 * y + 1) * picture.height - height) / (2.0 * height);
    const double a = std::floor(s);
    const double f = s - a;
    Beam& b = beams_[static_cast<size_t>(y)];
    b.a = static_cast<int>(a);
    b.b = b.a + 1;
    // Past the first and the last scanline there is no beam; what is not
    // drawn as lines repeats the edge, as in the smooth look.
    const double linearA = (1.0 - across) * (1.0 - f);
    const double linearB = (1.0 - across) * f;
    const double weightA = linearA + (b.a < 0 ? 0.0 : across * beam(f));
    const double weightB = linearB + (b.b >= picture.height ? 0.0 : across * beam(1.0 - f));
    b.weightA = static_cast<uint16_t>(std::lround(weightA * 256));
    // Together at most 256: each sum of two weighted bytes fits 16 bits.
    b.weightB = static_cast<uint16_t>(
        std::min<long>(std::lround(weightB * 256), 256 - static_cast<long>(b.weightA)));
    b.a = std::clamp(b.a, 0, picture.height - 1);
    b.b = std::clamp(b.b, 0, picture.height - 1);
  }
  // An aperture grille: stripes of red, green and blue, one output column
  // each; what the stripes and the gaps take, partly given back.
  const double depth = MASK_DEPTH * strength(static_cast<double>(width) / picture.width);
  const double rowLight = 1.0 - across + across * BEAM_AVERAGE;
  const double maskLight = 1.0 - 2.0 * depth / 3.0;
  const double gain = 1.0 + (1.0 / (rowLight * maskLight) - 1.0) * MAKE_GOOD;
  const auto pass = static_cast<uint16_t>(std::lround(gain * MASK_ONE));
  const auto stop = static_cast<uint16_t>(std::lround((1.0 - depth) * gain * MASK_ONE));
  mask_.assign(static_cast<size_t>(width) * 4, 0);
  for (int x = 0; x < width; ++x) {
    const int stripe = x % 3; // red, green, blue
    uint16_t* m = mask_.data() + static_cast<size_t>(x) * 4;
    m[2] = stripe == 0 ? pass : stop; // the bytes of 0x00RRGGBB: blue, green, red
    m[1] = stripe == 1 ? pass : stop;
    m[0] = stripe == 2 ? pass : stop;
  }
}

// One source row at the destination width, kept while consecutive
// destination rows use it.
const uint32_t* PictureScaler::expanded(const ScreenPicture& picture, int row, int slot) {
  std::vector<uint32_t>& line = lines_[slot];
  if (lineRow_[slot] == row)
    return line.data();
  lineRow_[slot] = row;
  line.resize(static_cast<size_t>(width_));
  const uint8_t* source = picture.rows + static_cast<size_t>(row) * picture.width;
  if (look_ == PictureLook::Sharp) {
    std::fill(line.begin(), line.end(), 0u);
    uint32_t* at = line.data() + inner_.x;
    for (int x = 0; x < inner_.w; ++x)
      at[x] = picture.colours[source[nearest_[static_cast<size_t>(x)]]];
    return line.data();
  }
  for (int x = 0; x < width_; ++x) {
    const Tap& t = columns_[static_cast<size_t>(x)];
    const uint32_t a = picture.colours[source[t.a]];
    line[static_cast<size_t>(x)] = t.weight ? blend(a, picture.colours[source[t.b]], t.weight) : a;
  }
  return line.data();
}

// A scanline seen through the grille, as bytes.
const uint8_t* PictureScaler::masked(const ScreenPicture& picture, int row, int slot) {
  std::vector<uint8_t>& line = maskedLines_[slot];
  if (maskedRow_[slot] == row)
    return line.data();
  maskedRow_[slot] = row;
  const auto* bytes = reinterpret_cast<const uint8_t*>(expanded(picture, row, slot));
  const size_t count = static_cast<size_t>(width_) * 4;
  line.resize(count);
  // 16-bit products (a byte times a gain below 2 in 1/128), as the
  // processor's vectors take them.
  uint8_t* out = line.data();
  const uint16_t* mask = mask_.data();
  for (size_t i = 0; i < count; ++i) {
    const auto lit = static_cast<uint16_t>(static_cast<uint16_t>(bytes[i] * mask[i]) >> 7);
    out[i] = static_cast<uint8_t>(lit > 255 ? 255 : lit);
  }
  return line.data();
}

void PictureScaler::drawSmooth(const ScreenPicture& picture, uint32_t* out, int pitch) {
  for (int y = 0; y < height_; ++y) {
    const Tap& t = rows_[static_cast<size_t>(y)];
    uint32_t* target = out + static_cast<size_t>(y) * static_cast<size_t>(pitch);
    // Slots by parity, so a row shared by two neighbours stays cached.
    const uint32_t* a = expanded(picture, t.a, t.a & 1);
    if (!t.weight) {
      std::memcpy(target, a, static_cast<size_t>(width_) * 4);
      continue;
    }
    const uint32_t* b = expanded(picture, t.b, t.b & 1);
    for (int x = 0; x < width_; ++x)
      target[x] = blend(a[x], b[x], t.weight);
  }
}

void PictureScaler::drawSharp(const ScreenPicture& picture, uint32_t* out, int pitch) {
  for (int y = 0; y < height_; ++y) {
    uint32_t* target = out + static_cast<size_t>(y) * static_cast<size_t>(pitch);
    const int inside = y - inner_.y;
    if (inside < 0 || inside >= inner_.h) {
      std::fill(target, target + width_, 0u);
      continue;
    }
    const int row = rows_[static_cast<size_t>(inside)].a;
    std::memcpy(target, expanded(picture, row, 0), static_cast<size_t>(width_) * 4);
  }
}

void PictureScaler::drawCrt(const ScreenPicture& picture, uint32_t* out, int pitch) {
  const size_t count = static_cast<size_t>(width_) * 4;
  for (int y = 0; y < height_; ++y) {
    const Beam& beamAt = beams_[static_cast<size_t>(y)];
    auto* target =
        reinterpret_cast<uint8_t*>(out + static_cast<size_t>(y) * static_cast<size_t>(pitch));
    const uint8_t* a = masked(picture, beamAt.a, beamAt.a & 1);
    const uint8_t* b = beamAt.b == beamAt.a ? a : masked(picture, beamAt.b, beamAt.b & 1);
    const uint16_t wa = beamAt.weightA;
    const uint16_t wb = beamAt.weightB;
    // The two weights never add up past 256: no sum leaves 16 bits, and
    // none past 255 after the shift.
    for (size_t i = 0; i < count; ++i)
      target[i] = static_cast<uint8_t>(
          static_cast<uint16_t>(static_cast<uint16_t>(a[i] * wa) + static_cast<uint16_t>(b[i] * wb)) >>
          8);
  }
}

void PictureScaler::draw(const ScreenPicture& picture, uint32_t* out, int pitch, int width,
                         int height) {
  if (width <= 0 || height <= 0 || !picture.rows)
    return;
  layOut(picture, width, height);
  // The picture itself may have changed.
  lineRow_[0] = lineRow_[1] = -1;
  maskedRow_[0] = maskedRow_[1] = -1;
  switch (look_) {
  case PictureLook::Sharp:
    drawSharp(picture, out, pitch);
    break;
  case PictureLook::Smooth:
    drawSmooth(picture, out, pitch);
    break;
  case PictureLook::Crt:
    drawCrt(picture, out, pitch);
    break;
  }
}

void drawPictureRgb(const ScreenPicture& picture, int width, int height, std::vector<uint8_t>& rgb,
                    PictureLook look) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  PictureScaler scaler;
  scaler.setLook(look);
  scaler.draw(picture, pixels.data(), width, width, height);
  rgb.resize(pixels.size() * 3);
  for (size_t i = 0; i < pixels.size(); ++i) {
    rgb[i * 3] = static_cast<uint8_t>(pixels[i] >> 16);
    rgb[i * 3 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
    rgb[i * 3 + 2] = static_cast<uint8_t>(pixels[i]);
  }
}
