// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/picture/picture_framing.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The show's pixels are 1.2 times as tall as wide on a 4:3 screen.
constexpr double PIXEL_ASPECT = 1.2;

int clampIndex(int i, int count) {
  return std::clamp(i, 0, count - 1);
}

// A component over black, as the screen behind the picture is; the alpha
// goes along.
double overBlack(const uint8_t* pixel, size_t c) {
  return c == 3 ? pixel[3] : pixel[c] * (pixel[3] / 255.0);
}

} // namespace

PictureFramer::Taps PictureFramer::taps(int outCount, int sourceCount, double start,
                                        double span) const {
  Taps t;
  const double step = static_cast<double>(sourceCount) / span; // source pixels per output pixel
  const double radius = std::max(1.0, step);
  for (int o = 0; o < outCount; ++o) {
    const double centreOut = o + 0.5;
    const bool inside = centreOut >= start && centreOut < start + span;
    if (sharp_) {
      const int under =
          clampIndex(static_cast<int>(std::floor((centreOut - start) * step)), sourceCount);
      t.first.push_back(under);
      t.weights.push_back({1.0});
      t.inside.push_back(inside);
      continue;
    }
    const double centre = (centreOut - start) * step - 0.5;
    const int lo = static_cast<int>(std::floor(centre - radius)) + 1;
    const int hi = static_cast<int>(std::ceil(centre + radius)) - 1;
    std::vector<double> w;
    double sum = 0;
    for (int s = lo; s <= hi; ++s) {
      const double weight = std::max(0.0, 1.0 - std::fabs(s - centre) / radius);
      w.push_back(weight);
      sum += weight;
    }
    for (double& x : w)
      x = sum > 0 ? x / sum : 0;
    t.first.push_back(lo);
    t.weights.push_back(std::move(w));
    t.inside.push_back(inside);
  }
  return t;
}

void PictureFramer::begin(const SourcePicture& picture) {
  const int W = w_, H = h_;
  width_ = picture.width;
  height_ = picture.height;
  out_ = FramedPicture{};
  out_.width = W;
  out_.height = H;
  out_.rgba.assign(static_cast<size_t>(W * H) * 4, 0);
  out_.areaWidth = W;
  out_.areaHeight = H;
  out_.scaled = !(width_ == W && height_ == H);
  if (!out_.scaled) {
    out_.indexed = picture.indexed;
    out_.palette = picture.palette;
    if (picture.indexed)
      out_.indices.assign(static_cast<size_t>(W * H), 0);
    return;
  }

  // Screen columns and rows the picture spans; rows are PIXEL_ASPECT tall.
  double spanX = W, spanY = H;
  if (framing_ != Framing::Stretch) {
    const double fitX = W / static_cast<double>(width_);
    const double fitY = H * PIXEL_ASPECT / height_;
    const double s = framing_ == Framing::Fit ? std::min(fitX, fitY) : std::max(fitX, fitY);
    spanX = width_ * s;
    spanY = height_ * s / PIXEL_ASPECT;
  }
  const double startX = (W - spanX) / 2, startY = (H - spanY) / 2;
  out_.areaX = std::max(0, static_cast<int>(std::lround(startX)));
  out_.areaY = std::max(0, static_cast<int>(std::lround(startY)));
  out_.areaWidth = std::min(W, static_cast<int>(std::lround(spanX)));
  out_.areaHeight = std::min(H, static_cast<int>(std::lround(spanY)));

  across_ = taps(W, width_, startX, spanX);
  const Taps down = taps(H, height_, startY, spanY);
  // Inverted: which screen rows each source row is weighed into. Within one
  // screen row the taps run over non-decreasing source rows, so adding each
  // source row as it comes sums in the same order as the taps.
  std::vector<std::pair<int, std::pair<int, double>>> entries;
  for (int y = 0; y < H; ++y) {
    if (!down.inside[static_cast<size_t>(y)])
      continue;
    const auto& w = down.weights[static_cast<size_t>(y)];
    for (size_t k = 0; k < w.size(); ++k) {
      const int sy = clampIndex(down.first[static_cast<size_t>(y)] + static_cast<int>(k), height_);
      entries.push_back({sy, {y, w[k]}});
    }
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  rowEntriesFirst_.assign(static_cast<size_t>(height_) + 1, 0);
  rowEntries_.clear();
  rowEntries_.reserve(entries.size());
  for (const auto& [sy, entry] : entries) {
    rowEntries_.push_back(entry);
    ++rowEntriesFirst_[static_cast<size_t>(sy) + 1];
  }
  for (size_t i = 1; i < rowEntriesFirst_.size(); ++i)
    rowEntriesFirst_[i] += rowEntriesFirst_[i - 1];
  row_.assign(static_cast<size_t>(W) * 4, 0);
  sum_.assign(static_cast<size_t>(W * H) * 4, 0);
}

void PictureFramer::pixels(int y, int first, int step, int count, const uint8_t* rgba,
                           const uint8_t* indices) {
  const int W = w_;
  if (y < 0 || y >= height_ || first < 0 || step < 1 || count < 0 ||
      first + static_cast<int64_t>(step) * (count - 1) >= width_)
    return;
  if (!out_.scaled) {
    for (int i = 0; i < count; ++i) {
      const size_t at = static_cast<size_t>(y * W + first + i * step);
      for (size_t c = 0; c < 4; ++c)
        out_.rgba[at * 4 + c] =
            static_cast<uint8_t>(std::lround(overBlack(&rgba[static_cast<size_t>(i) * 4], c)));
      if (indices && out_.indexed)
        out_.indices[at] = indices[i];
    }
    return;
  }
  weighRow(y, first, step, count, rgba);
}

// Columns first, into one row of 320, then into every screen row the source
// row is weighed into. A row of a pass holds only some columns; the others
// come with the other passes, and as the resampling is a sum of pixels each
// with its own weight, each part adds its share.
void PictureFramer::weighRow(int y, int first, int step, int count, const uint8_t* rgba) {
  const int W = w_;
  const size_t firstEntry = rowEntriesFirst_[static_cast<size_t>(y)];
  const size_t lastEntry = rowEntriesFirst_[static_cast<size_t>(y) + 1];
  if (firstEntry == lastEntry)
    return;
  std::fill(row_.begin(), row_.end(), 0.0);
  const bool whole = first == 0 && step == 1 && count == width_;
  for (int x = 0; x < W; ++x) {
    if (!across_.inside[static_cast<size_t>(x)])
      continue;
    const auto& w = across_.weights[static_cast<size_t>(x)];
    for (size_t k = 0; k < w.size(); ++k) {
      const int sx =
          clampIndex(across_.first[static_cast<size_t>(x)] + static_cast<int>(k), width_);
      int i = sx;
      if (!whole) {
        if (sx < first || (sx - first) % step != 0)
          continue;
        i = (sx - first) / step;
        if (i >= count)
          continue;
      }
      const uint8_t* pixel = &rgba[static_cast<size_t>(i) * 4];
      for (size_t c = 0; c < 4; ++c)
        row_[static_cast<size_t>(x) * 4 + c] += w[k] * overBlack(pixel, c);
    }
  }
  for (size_t e = firstEntry; e < lastEntry; ++e) {
    const auto [screenRow, weight] = rowEntries_[e];
    double* target = &sum_[static_cast<size_t>(screenRow) * W * 4];
    for (size_t i = 0; i < row_.size(); ++i)
      target[i] += weight * row_[i];
  }
}

std::string PictureFramer::nothingFramedText() const {
  const char* side = out_.areaHeight < 1 ? "high" : "wide";
  return "a " + std::to_string(width_) + "x" + std::to_string(height_) + " picture frames to " +
         std::to_string(out_.areaWidth) + "x" + std::to_string(out_.areaHeight) +
         " pixels, less than one pixel " + side;
}

FramedPicture PictureFramer::finish() {
  if (out_.scaled) {
    for (size_t i = 0; i < sum_.size(); ++i)
      out_.rgba[i] = static_cast<uint8_t>(std::clamp(std::lround(sum_[i]), 0L, 255L));
    sum_.clear();
  }
  return std::move(out_);
}
