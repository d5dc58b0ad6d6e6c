// SPDX-License-Identifier: GPL-2.0-or-later
// A picture framed to 320x200 for a 4:3 screen (or to a smaller box of the
// screen's pixels, such as a sprite's square) as it is read: each pixel is
// weighed into the screen pixels it falls on the moment it is decoded, so
// that memory follows the picture's width, not its area.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/picture/picture_input.h"

enum class Framing {
  Fit,    // the whole picture, black bars where the shapes differ
  Fill,   // the screen covered, the picture's edges cut off
  Stretch // the picture's corners on the screen's corners
};

struct FramedPicture {
  int width = 320; // the box framed to
  int height = 200;
  // width x height RGBA: the colours over black, as the quantiser sees them,
  // and the opacity (0 in the bars that Fit leaves).
  std::vector<uint8_t> rgba = std::vector<uint8_t>(320 * 200 * 4, 0);
  bool scaled = false; // false for a picture of the box's size, taken in the show's own pixels
  int areaX = 0;       // where the picture lies on the screen
  int areaY = 0;
  int areaWidth = 320;
  int areaHeight = 200;
  // An indexed PNG's own indices and palette, when it has the box's size.
  bool indexed = false;
  std::vector<uint8_t> indices;
  std::array<std::array<uint8_t, 3>, 256> palette{};
};

class PictureFramer : public PictureRowSink {
public:
  // sharp: each screen pixel takes the one source pixel under its centre
  // (for pixel art) instead of a weighed mean of those it covers.
  explicit PictureFramer(Framing framing, int width = 320, int height = 200, bool sharp = false)
      : framing_(framing), w_(width), h_(height), sharp_(sharp) {}
  void begin(const SourcePicture& picture) override;
  void pixels(int y, int first, int step, int count, const uint8_t* rgba,
              const uint8_t* indices) override;
  // The framed picture, once every pixel has come.
  FramedPicture finish();
  // Whether the picture, framed so, covers at least one pixel of the box
  // (a 16384x1 picture fit into 320x200 would cover 320x0); known at begin.
  bool coversAPixel() const { return out_.areaWidth >= 1 && out_.areaHeight >= 1; }
  // "a 16384x1 picture frames to 320x0 pixels, less than one pixel high", for
  // a refusal once the picture was read.
  std::string nothingFramedText() const;

private:
  // One axis of the resampling: for every screen position the source
  // positions it weighs (a tent as wide as a source step, at least one
  // pixel, or the one pixel under its centre when sharp; taps past the edges
  // fold onto the edge pixel).
  struct Taps {
    std::vector<int> first;
    std::vector<std::vector<double>> weights;
    std::vector<bool> inside;
  };
  Taps taps(int outCount, int sourceCount, double start, double span) const;
  void weighRow(int y, int first, int step, int count, const uint8_t* rgba);

  Framing framing_;
  int w_;
  int h_;
  bool sharp_;
  FramedPicture out_;
  int width_ = 0;
  int height_ = 0;
  Taps across_;
  // Per source row, the screen rows it is weighed into and by how much, in
  // the order each screen row's taps run.
  std::vector<size_t> rowEntriesFirst_;
  std::vector<std::pair<int, double>> rowEntries_;
  std::vector<double> row_; // one source row resampled to the box's columns, RGBA
  std::vector<double> sum_; // the box, RGBA
};
