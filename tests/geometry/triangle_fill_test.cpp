// SPDX-License-Identifier: GPL-2.0-or-later
#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/triangle_fill.h"
#include "reference/plain_scene_loops.h"

namespace {

using Image = std::vector<uint8_t>;

// Each test draws into its own cleared buffer.
class TriangleFillTest : public ::testing::Test {
protected:
  void SetUp() override {
    image.assign(BACK_BUFFER_BYTES, 0);
    // The pointer stays good only while image keeps its storage, so tests that need a blank buffer
    // again overwrite it with std::fill and never assign or resize it.
    backBuffer = image.data();
  }
  // The global must not go on pointing into image once the fixture is destroyed.
  void TearDown() override { backBuffer = nullptr; }

  // The columns of row y that are set, as [first, last] or {-1, -1} for none;
  // fails when the set columns are not one run.
  std::pair<int, int> run(int y) const {
    int first = -1;
    int last = -1;
    for (int x = 0; x < 320; ++x) {
      if (image[y * 320 + x] != 0) {
        if (first < 0) {
          first = x;
        }
        // At the first set column first equals x, so last must still be -1; after that last must
        // be the column just before x. Columns 10, 11, 13 fail at 13, where last is 11 and not 12.
        EXPECT_EQ(last, first < x ? x - 1 : -1) << "gap in row " << y;
        last = x;
      }
    }
    return {first, last};
  }

  Image image;
};

// Sets the half-open span between xa and xb, given in either order, on rows 1 to 199 only.
// Clamping both ends to 0..320 keeps the writes inside the row and bounds the loop: -30 and 10
// give columns 0..9, while -80 and -5 both become 0 and give nothing.
void plainRow(Image& image, int64_t y, int64_t xa, int64_t xb, uint8_t colour) {
  xa = std::clamp<int64_t>(xa, 0, 320);
  xb = std::clamp<int64_t>(xb, 0, 320);
  if (y > 0 && y < 200) {
    for (int64_t x = std::min(xa, xb); x < std::max(xa, xb); ++x) {
      image[static_cast<size_t>(y * 320 + x)] = colour;
    }
  }
}

// With corners anywhere in the int32 range, a row distance just over 2^31 times a column distance
// near 2^32 passes 2^63, too much for int64_t.
__extension__ typedef __int128 Wide;

// The closed form, row by row, in 128-bit arithmetic.
int64_t closedForm(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t y) {
  // The distance is taken without its sign and the division drops the fraction, so the result is
  // rounded back toward x0 whichever way the edge leans. From (10,5) to (0,30), row 8 gives 3 * 10
  // / 25 = 1 and so column 9. y1 must be greater than y0, or the division has no valid divisor.
  const Wide dx = x1 >= x0 ? x1 - x0 : x0 - x1;
  const Wide moved = static_cast<Wide>(y - y0) * dx / (y1 - y0);
  return static_cast<int64_t>(x1 >= x0 ? x0 + moved : x0 - moved);
}

void closedFormFill(Image& image, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t x3,
                    int64_t y3, uint8_t colour) {
  // The row comes first in each pair so that the sort orders corners from top to bottom, with
  // equal rows ordered by column.
  std::pair<int64_t, int64_t> corners[3] = {{y1, x1}, {y2, x2}, {y3, x3}};
  std::sort(std::begin(corners), std::end(corners));
  const auto [yT, xT] = corners[0];
  const auto [yM, xM] = corners[1];
  const auto [yB, xB] = corners[2];
  // The bottom row is left out, so a triangle with all corners on one row has no rows at all.
  // Limiting the range to 1..199 also keeps the loop short for corners billions of rows away.
  for (int64_t y = std::max<int64_t>(yT, 1); y < std::min<int64_t>(yB, 200); ++y) {
    const int64_t a = closedForm(xT, yT, xB, yB, y);
    // The middle row already belongs to the lower edge. This choice also avoids dividing by zero:
    // the upper edge is used only when yT <= y < yM, the lower only when yM <= y < yB.
    const int64_t b = y < yM ? closedForm(xT, yT, xM, yM, y) : closedForm(xM, yM, xB, yB, y);
    plainRow(image, y, a, b, colour);
  }
}

TEST_F(TriangleFillTest, WorkedTriangle) {
  // Sorted by row the corners are (10,5), (0,30), (50,40). On row 8 the long edge is at 10 + 3 *
  // 40 / 35 = 13 and the short one at 10 - 3 * 10 / 25 = 9, so columns 9..12 are set. Row 30
  // starts at the middle corner's own column, 0.
  fillTriangle(10, 5, 50, 40, 0, 30, 9);
  const struct {
    int y, first, last;
  } rows[] = {{5, -1, -1}, {6, 10, 10}, {7, 10, 11},  {8, 9, 12},
              {30, 0, 37}, {31, 5, 38}, {39, 45, 47}, {40, -1, -1}};
  for (const auto& r : rows) {
    EXPECT_EQ(run(r.y), std::make_pair(r.first, r.last)) << "row " << r.y;
  }
  EXPECT_EQ(image[8 * 320 + 9], 9);
}

TEST_F(TriangleFillTest, TriangleReachingPastThreeEdges) {
  fillTriangle(-50, -20, 400, 250, 100, 100, 4);
  // On row 10 the long edge is at -50 + 30 * 450 / 270 = 0, and a span ending before column 0 is
  // empty. Row 11 is the first to reach column 1, which sets column 0.
  for (int y = 0; y <= 10; ++y) {
    EXPECT_EQ(run(y), std::make_pair(-1, -1)) << "row " << y;
  }
  const struct {
    int y, first, last;
  } rows[] = {{11, 0, 0}, {12, 0, 2}, {99, 98, 147}, {100, 100, 149}, {199, 298, 314}};
  for (const auto& r : rows) {
    EXPECT_EQ(run(r.y), std::make_pair(r.first, r.last)) << "row " << r.y;
  }
  for (int y = 11; y < 200; ++y) {
    EXPECT_NE(run(y).first, -1) << "row " << y;
  }
}

// The four triangles are drawn into one buffer without clearing, so they must keep to separate
// rows for run() to see one at a time.
TEST_F(TriangleFillTest, TopRowsBottomRowAndFlatTriangles) {
  // A pointed top writes nothing on its row; a flat top from 20 to 60 writes 20..59.
  fillTriangle(100, 50, 60, 80, 140, 80, 1);
  EXPECT_EQ(run(50), std::make_pair(-1, -1));
  EXPECT_EQ(run(80), std::make_pair(-1, -1)); // the bottom row
  fillTriangle(20, 120, 60, 120, 40, 150, 1);
  EXPECT_EQ(run(120), std::make_pair(20, 59));
  EXPECT_EQ(run(150), std::make_pair(-1, -1));
  // Height 1: only the top row; all rows equal: nothing.
  fillTriangle(10, 170, 30, 170, 20, 171, 1);
  EXPECT_EQ(run(170), std::make_pair(10, 29));
  EXPECT_EQ(run(171), std::make_pair(-1, -1));
  fillTriangle(0, 180, 100, 180, 300, 180, 1);
  EXPECT_EQ(run(180), std::make_pair(-1, -1));
}

TEST_F(TriangleFillTest, SpansAreClampedToTheImage) {
  const struct {
    int left, right, first, last;
  } spans[] = {{-30, 10, 0, 9}, {300, 400, 300, 319}, {-80, -5, -1, -1}, {330, 500, -1, -1}};
  // Rows 20, 30, 40 and 50 keep the one-row triangles apart in the shared buffer.
  int y = 20;
  for (const auto& s : spans) {
    // A flat top at row y spans exactly its two top corners.
    fillTriangle(s.left, y, s.right, y, (s.left + s.right) / 2, y + 1, 3);
    EXPECT_EQ(run(y), std::make_pair(s.first, s.last)) << s.left << ".." << s.right;
    y += 10;
  }
}

TEST_F(TriangleFillTest, RowZeroAndRowsBelow199AreNeverWritten) {
  // The triangle is far wider than the image on rows 0, 1 and 199, so blank pixels in row 0 can
  // only come from the row limit and not from the shape.
  fillTriangle(-1000, -1000, 2000, -1000, 160, 5000, 7);
  for (int x = 0; x < 320; ++x) {
    EXPECT_EQ(image[x], 0) << x;
  }
  EXPECT_EQ(run(1), std::make_pair(0, 319));
  EXPECT_EQ(run(199), std::make_pair(0, 319));
}

TEST_F(TriangleFillTest, OnlyTheColoursLowByteIsWritten) {
  // 258 is 256 + 2, so 2 is stored; -1 below becomes 255.
  fillTriangle(10, 10, 10, 40, 40, 40, 258);
  EXPECT_EQ(image[30 * 320 + 12], 2);
  fillTriangle(100, 10, 100, 40, 140, 40, -1);
  EXPECT_EQ(image[30 * 320 + 102], 255);
}

TEST_F(TriangleFillTest, NothingIsDrawnWithoutABuffer) {
  backBuffer = nullptr;
  fillTriangle(0, 0, 319, 0, 160, 199, 5);
  EXPECT_EQ(std::count(image.begin(), image.end(), 0), BACK_BUFFER_BYTES);
}

TEST_F(TriangleFillTest, CornerOrderDoesNotMatter) {
  const int32_t corners[3][2] = {{37, 12}, {250, 99}, {5, 180}};
  const int permutations[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  Image first;
  for (const auto& p : permutations) {
    std::fill(image.begin(), image.end(), 0);
    fillTriangle(corners[p[0]][0], corners[p[0]][1], corners[p[1]][0], corners[p[1]][1],
                 corners[p[2]][0], corners[p[2]][1], 6);
    // This tests for a vector with no elements, not a blank picture: the first order drawn becomes
    // the reference for the other five.
    if (first.empty()) {
      first = image;
    }
    EXPECT_EQ(image, first) << p[0] << p[1] << p[2];
  }
  // Six blank images would also be equal; this triangle covers roughly 19,000 pixels.
  EXPECT_GT(std::count(first.begin(), first.end(), 6), 1000);
}

TEST_F(TriangleFillTest, NeighboursShareTheirEdgeWithoutOverlapOrGap) {
  // The quadrilateral (20,10) (300,60) (250,190) (10,150), cut along (20,10)-(250,190).
  fillTriangle(20, 10, 300, 60, 250, 190, 1);
  // A copy is needed because image is cleared and drawn into again for the other half.
  Image right = image;
  std::fill(image.begin(), image.end(), 0);
  fillTriangle(20, 10, 250, 190, 10, 150, 2);
  Image left = image;
  for (int y = 11; y < 190; ++y) {
    int leftEnd = -1;
    int rightStart = -1;
    for (int x = 0; x < 320; ++x) {
      const size_t i = static_cast<size_t>(y * 320 + x);
      EXPECT_FALSE(left[i] != 0 && right[i] != 0) << "overlap at " << x << "," << y;
      if (left[i] != 0) {
        leftEnd = x;
      }
      if (right[i] != 0 && rightStart < 0) {
        rightStart = x;
      }
    }
    // Spans are half-open, so the cut's column belongs to the right half alone. On row 100 the cut
    // is at 20 + 90 * 230 / 180 = 135: the left half ends at 134 and the right one starts at 135.
    if (leftEnd >= 0 && rightStart >= 0) {
      EXPECT_EQ(rightStart, leftEnd + 1) << "gap in row " << y;
    }
  }
}

TEST_F(TriangleFillTest, MatchesTheRowByRowWalkOnRandomTriangles) {
  std::mt19937 random(1995);
  std::uniform_int_distribution<int32_t> column(-400, 720);
  std::uniform_int_distribution<int32_t> row(-250, 450);
  Image expected(BACK_BUFFER_BYTES);
  for (int n = 0; n < 3000; ++n) {
    // A braced list is evaluated left to right, so the fixed seed gives the same corners on each
    // run with one standard library.
    const int32_t c[6] = {column(random), row(random),    column(random),
                          row(random),    column(random), row(random)};
    std::fill(image.begin(), image.end(), 0);
    std::fill(expected.begin(), expected.end(), 0);
    // Colours run from 1 to 250; a 0 would look like an undrawn pixel.
    fillTriangle(c[0], c[1], c[2], c[3], c[4], c[5], 1 + n % 250);
    plainFill(expected.data(), {c[0], c[1]}, {c[2], c[3]}, {c[4], c[5]}, 1 + n % 250);
    ASSERT_EQ(image, expected) << c[0] << "," << c[1] << " " << c[2] << "," << c[3] << " " << c[4]
                               << "," << c[5];
  }
}

TEST_F(TriangleFillTest, FarCornersFollowTheClosedForm) {
  std::mt19937 random(486);
  std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
  std::uniform_int_distribution<int32_t> near(-300, 600);
  Image expected(BACK_BUFFER_BYTES);
  int drawn = 0;
  for (int n = 0; n < 400; ++n) {
    int32_t c[6];
    // Bits 0 to 2 of n choose the kind, and coordinates three apart share a bit. With n = 1, c[0]
    // and c[3] are near and the other four can be anywhere; n = 7 makes all six near.
    for (int i = 0; i < 6; ++i) {
      // Mix corners anywhere in the int32 range with corners near the image.
      c[i] = (n >> (i % 3)) % 2 == 0 ? any(random) : near(random);
    }
    std::fill(image.begin(), image.end(), 0);
    std::fill(expected.begin(), expected.end(), 0);
    fillTriangle(c[0], c[1], c[2], c[3], c[4], c[5], 5);
    closedFormFill(expected, c[0], c[1], c[2], c[3], c[4], c[5], 5);
    ASSERT_EQ(image, expected) << c[0] << "," << c[1] << " " << c[2] << "," << c[3] << " " << c[4]
                               << "," << c[5];
    drawn += std::count(image.begin(), image.end(), 5) > 0 ? 1 : 0;
  }
  // Guards against a pass that mostly compares blank images with blank images.
  EXPECT_GT(drawn, 40);
}

// Three walkers must agree on each row of an edge: one placed there directly, one stepped from row
// 0, and the plain reference.
TEST(EdgeWalker, PlacedAndSteppedLikeSingleColumnSteps) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int32_t> coordinate(-5000, 5000);
  std::uniform_int_distribution<int32_t> height(1, 300);
  for (int n = 0; n < 500; ++n) {
    const int32_t x0 = coordinate(random);
    const int32_t y0 = coordinate(random);
    const int32_t x1 = coordinate(random);
    const int32_t y1 = y0 + height(random);
    PlainWalker plain = plainWalker(x0, y0, x1, y1);
    EdgeWalker stepped;
    startEdgeWalker(stepped, x0, y0, x1, y1, 0);
    for (int64_t k = 0; k <= y1 - y0; ++k) {
      EdgeWalker placed;
      startEdgeWalker(placed, x0, y0, x1, y1, k);
      ASSERT_EQ(placed.x, plain.x) << "placed, row " << k;
      // The error term is compared too, since a wrong one may not move x until some rows later.
      ASSERT_EQ(placed.error, plain.error) << "placed, row " << k;
      ASSERT_EQ(stepped.x, plain.x) << "stepped, row " << k;
      ASSERT_EQ(stepped.error, plain.error) << "stepped, row " << k;
      // Both step after the comparison, so at the top of the loop they stand on row k.
      plainStep(plain);
      stepEdgeWalker(stepped);
    }
  }
}

} // namespace
