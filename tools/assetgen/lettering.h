// SPDX-License-Identifier: GPL-2.0-or-later
// Logo lettering: a stroke alphabet drawn as rounded chrome tubes.
#pragma once

#include <string>
#include <vector>

struct LetterShape {
  bool inside = false;
  double depth = 0;   // 0 at the tube's edge, 1 on its ridge
  double normalX = 0; // surface normal of the tube, x right, y down, z to the viewer
  double normalY = 0;
  double normalZ = 1;
};

// text laid out from (left, top), capitals height pixels tall (lowercase sits
// in the lower two thirds), letters widthFactor times as wide as a square grid
// would make them, strokes thickness pixels wide.
class Lettering {
public:
  Lettering(const std::string& text, double left, double top, double height, double widthFactor,
            double thickness);
  LetterShape at(double x, double y) const;
  double width() const { return width_; }

private:
  struct Segment {
    double x0, y0, x1, y1;
  };
  std::vector<Segment> segments_;
  double radius_;
  double width_;
};

// Left edge that centres such text across a 320-pixel picture.
double centredLeft(const std::string& text, double height, double widthFactor, double thickness);

// Where on a chrome ramp (dark ground, bright horizon, sky, white highlight)
// a tube's surface reflects, lit from the upper left.
double chromeShade(const LetterShape& shape);
