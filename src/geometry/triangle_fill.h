// SPDX-License-Identifier: GPL-2.0-or-later
// The flat triangle fill into the BackBuffer, the scene's one drawing primitive.
#pragma once

#include <cstdint>

constexpr int32_t BACK_BUFFER_BYTES = 64000;

// The buffer fillTriangle draws into: 320 x 200, row-major. Published by the
// scene stage; fillTriangle draws nothing while it is null.
extern uint8_t* backBuffer;

// One edge, walked from its upper end (x0, y0) down to (x1, y1), y1 > y0.
// Wider than the coordinates so that edges between any two int32 corners
// stay exact.
struct EdgeWalker {
  int64_t x;     // column on the current row
  int64_t step;  // +1 or -1
  int64_t dx;    // abs(x1 - x0)
  int64_t dy;    // y1 - y0
  int64_t error; // dx - dy at the upper end
  int64_t whole; // dx / dy: columns the walker moves on every row at least
};

// Places the walker `rows` rows below its upper end, where `rows` single steps
// would have taken it.
void startEdgeWalker(EdgeWalker& walker, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                     int64_t rows);
// One row down: the while (error >= 0) { x += step; error -= dy; } error += dx;
// of the walk, taken in one move.
void stepEdgeWalker(EdgeWalker& walker);

// Rows 1 to 199 only, columns clamped to 0..320 with the right end excluded;
// the colour's low 8 bits are written.
void fillTriangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                  int32_t colour);
