// SPDX-License-Identifier: GPL-2.0-or-later
// Flat triangles into the BackBuffer: edges walked row by row with an error
// term, each row written with one memory fill.
#include "geometry/triangle_fill.h"

#include <cstring>

uint8_t* backBuffer = nullptr;

namespace {

// As shown: fill-rows-and-ends (row 0, rows past 199, span ends and bottom rows stay unwritten)
constexpr int64_t FIRST_WRITTEN_ROW = 1; // row 0 is never written
constexpr int64_t LAST_WRITTEN_ROW = 199;
constexpr int64_t ROW_BYTES = 320;

int64_t clampColumn(int64_t x) {
  if (x > ROW_BYTES) {
    return ROW_BYTES;
  }
  return x < 0 ? 0 : x;
}

void drawRow(int64_t y, int64_t xa, int64_t xb, uint8_t colour) {
  int64_t a = clampColumn(xa);
  int64_t b = clampColumn(xb);
  int64_t left = a < b ? a : b;
  int64_t right = a < b ? b : a;
  // The right end is excluded, so equal columns fill nothing.
  std::memset(backBuffer + y * ROW_BYTES + left, colour, static_cast<std::size_t>(right - left));
}

void exchange(int32_t& xa, int32_t& ya, int32_t& xb, int32_t& yb) {
  int32_t x = xa;
  int32_t y = ya;
  xa = xb;
  ya = yb;
  xb = x;
  yb = y;
}

} // namespace

void startEdgeWalker(EdgeWalker& walker, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                     int64_t rows) {
  walker.step = x1 >= x0 ? 1 : -1;
  walker.dx = x1 >= x0 ? static_cast<int64_t>(x1) - x0 : static_cast<int64_t>(x0) - x1;
  walker.dy = static_cast<int64_t>(y1) - y0;
  walker.x = x0;
  walker.error = walker.dx - walker.dy;
  walker.whole = walker.dy > 0 ? walker.dx / walker.dy : 0;
  if (rows <= 0 || walker.dy <= 0) {
    return;
  }
  // After k single steps the walker stands at x0 + step * floor(k * dx / dy)
  // and its error is dx - dy + (k * dx mod dy). k * dx can exceed 64 bits for
  // far corners, so the whole columns per row are taken out first: k * rest
  // stays below dy * dy < 2^64.
  uint64_t k = static_cast<uint64_t>(rows);
  uint64_t dy = static_cast<uint64_t>(walker.dy);
  uint64_t rest = static_cast<uint64_t>(walker.dx) % dy;
  uint64_t part = k * rest;
  uint64_t moved = k * static_cast<uint64_t>(walker.whole) + part / dy;
  walker.x = x0 + walker.step * static_cast<int64_t>(moved);
  walker.error = walker.dx - walker.dy + static_cast<int64_t>(part % dy);
}

void stepEdgeWalker(EdgeWalker& walker) {
  // The single-column loop ends after whole or whole + 1 columns: the extra one
  // exactly when the error has reached whole * dy.
  int64_t columns = walker.whole + (walker.error >= walker.whole * walker.dy ? 1 : 0);
  walker.x += walker.step * columns;
  walker.error += walker.dx - columns * walker.dy;
}

void fillTriangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                  int32_t colour) {
  if (backBuffer == nullptr) {
    return;
  }
  if (y2 < y1) {
    exchange(x1, y1, x2, y2);
  }
  if (y3 < y1) {
    exchange(x1, y1, x3, y3);
  }
  if (y3 > y2) {
    exchange(x2, y2, x3, y3);
  }
  // Top T = corner 1, middle M = corner 3, bottom B = corner 2.
  const int64_t yT = y1;
  const int64_t yM = y3;
  const int64_t yB = y2;
  const uint8_t value = static_cast<uint8_t>(colour & 0xFF);

  // Rows outside 1..199 are never written, so the walk starts at the first
  // row that can be and ends after row 199; the walkers are placed there as
  // the row-by-row walk would have left them.
  const int64_t first = yT > FIRST_WRITTEN_ROW ? yT : FIRST_WRITTEN_ROW;
  const int64_t last = yB - 1 < LAST_WRITTEN_ROW ? yB - 1 : LAST_WRITTEN_ROW;
  if (first > last) {
    return;
  }

  EdgeWalker longEdge;
  startEdgeWalker(longEdge, x1, y1, x2, y2, first - yT);
  int64_t y = first;
  if (y < yM) {
    EdgeWalker upperEdge;
    startEdgeWalker(upperEdge, x1, y1, x3, y3, y - yT);
    const int64_t end = yM - 1 < last ? yM - 1 : last;
    for (; y <= end; ++y) {
      drawRow(y, longEdge.x, upperEdge.x, value);
      stepEdgeWalker(longEdge);
      stepEdgeWalker(upperEdge);
    }
  }
  if (y > last) {
    return;
  }
  EdgeWalker lowerEdge;
  startEdgeWalker(lowerEdge, x3, y3, x2, y2, y - yM);
  for (; y <= last; ++y) {
    drawRow(y, longEdge.x, lowerEdge.x, value);
    stepEdgeWalker(longEdge);
    stepEdgeWalker(lowerEdge);
  }
}
