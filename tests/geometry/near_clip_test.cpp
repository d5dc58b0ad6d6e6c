// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/near_clip.h"

namespace {

SceneVertex at(float screenX, float screenY, float viewZ) {
  return SceneVertex{0.0f, 0.0f, 0.0f, screenX, screenY, viewZ};
}

struct ClipCase {
  const char* name;
  SceneVertex a;
  SceneVertex b;
  int32_t x;
  int32_t y;
};

TEST(NearClipEdge, WorkedCases) {
  const ClipCase cases[] = {
      {"half way", at(0.0f, 0.0f, -300.0f), at(100.0f, 50.0f, 100.0f), 50, 25},
      // 10.7 + 0.5 * 11.2: 10 + 5, not trunc(16.3)
      {"parts truncated apart", at(10.7f, 0.0f, -300.0f), at(21.9f, 0.0f, 100.0f), 15, 0},
      // B on the plane: t = 1, one less than trunc(20.2)
      {"front corner on the plane", at(10.7f, 0.0f, -300.0f), at(20.2f, 0.0f, -100.0f), 19, 0},
      // -3.7 contributes -3; the step 0.5 * (-10.0 + 3.7) = -3.15 contributes -3
      {"negative parts toward zero", at(0.0f, -3.7f, -300.0f), at(0.0f, -10.0f, 100.0f), 0, -6},
      {"equal depths give A", at(-7.9f, 12.6f, -150.0f), at(300.0f, 300.0f, -150.0f), -7, 12},
      // t = 50 / 200 = 0.25, beyond the segment when both lie behind
      {"outside the segment", at(0.0f, 0.0f, -150.0f), at(40.0f, 80.0f, -350.0f), -10, -20},
  };
  for (const ClipCase& c : cases) {
    int32_t x = 99999;
    int32_t y = 99999;
    nearClipEdge(c.a, c.b, x, y);
    EXPECT_EQ(x, c.x) << c.name;
    EXPECT_EQ(y, c.y) << c.name;
  }
}

TEST(NearClipEdge, TheBehindCornerIsTheBase) {
  SceneVertex behind = at(10.7f, 10.7f, -300.0f);
  SceneVertex front = at(21.9f, 21.9f, 100.0f);
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  nearClipEdge(behind, front, x1, y1);
  nearClipEdge(front, behind, x2, y2);
  EXPECT_EQ(x1, 15);
  // From the front: t = 0.5 again, 21 + trunc(-5.6) = 16.
  EXPECT_EQ(x2, 16);
  EXPECT_EQ(y2, 16);
}

TEST(NearClipEdge, PositionsBeyondTheIntegerRangeSaturate) {
  int32_t x = 0;
  int32_t y = 0;
  nearClipEdge(at(3e12f, -3e12f, -199.99f), at(3e12f, -3e12f, 100.0f), x, y);
  EXPECT_EQ(x, INT32_MAX);
  EXPECT_EQ(y, INT32_MIN);
}

TEST(NearClipEdge, PartsBeyondSixtyFourBitsGiveTheSideOfTheirSum) {
  // t = 0.5 in every row; the parts are each far beyond 2^62, where bounding
  // them on their own overflowed their sum or cancelled it to 0.
  const ClipCase cases[] = {
      {"both parts up", at(1e19f, -1e19f, -300.0f), at(1e20f, -1e20f, 100.0f), INT32_MAX,
       INT32_MIN},
      {"a step back of half the base", at(1e19f, -1e19f, -300.0f), at(0.0f, 0.0f, 100.0f),
       INT32_MAX, INT32_MIN},
      {"a step past the base", at(1e19f, -1e19f, -300.0f), at(-1e20f, 1e20f, 100.0f), INT32_MIN,
       INT32_MAX},
      {"a step back onto the screen", at(1e19f, 3e19f, -300.0f), at(-1e19f, -3e19f, 100.0f), 0, 0},
      {"infinite parts", at(INFINITY, -INFINITY, -300.0f), at(0.0f, 0.0f, 100.0f), 0, 0},
  };
  for (const ClipCase& c : cases) {
    int32_t x = 99999;
    int32_t y = 99999;
    nearClipEdge(c.a, c.b, x, y);
    EXPECT_EQ(x, c.x) << c.name;
    EXPECT_EQ(y, c.y) << c.name;
  }
}

TEST(NearClipEdge, HugePartsThatMeetOnTheScreenAreExact) {
  // Half way from 4e9 to -4e9 + 512 is column 256, though both parts leave int32.
  int32_t x = 0;
  int32_t y = 0;
  nearClipEdge(at(4e9f, -4e9f, -300.0f), at(-3999999488.0f, 3999999488.0f, 100.0f), x, y);
  EXPECT_EQ(x, 256);
  EXPECT_EQ(y, -256);
}

} // namespace
