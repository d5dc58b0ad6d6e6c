// SPDX-License-Identifier: GPL-2.0-or-later
// The face pass and the triangle fill as their loops read plainly: a bubble
// sort of the draw order, and edge walks over every row, one column at a time.
// The tests and the benchmarks hold the fast code to these. They share no code
// with the project but the scene's records: the conversions and the near clip
// are transcribed here too, so that a fault in the project's cannot hide.
#pragma once

#include <cstdint>

#include "geometry/scene_model.h"

struct PlainWalker {
  int64_t x, step, dx, dy, error;
};

PlainWalker plainWalker(int64_t x0, int64_t y0, int64_t x1, int64_t y1);
void plainStep(PlainWalker& walker);

struct PlainPoint {
  int64_t x, y;
};

// Fills one triangle into a 320x200 image.
void plainFill(uint8_t* image, PlainPoint p1, PlainPoint p2, PlainPoint p3, int32_t colour);

// Keys, bubble-sorts and draws every face of the model into a 320x200 image.
void plainDrawFaces(SceneModel& model, uint8_t* image);
