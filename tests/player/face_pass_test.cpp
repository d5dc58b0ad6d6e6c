// SPDX-License-Identifier: GPL-2.0-or-later
#include <algorithm>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/near_clip.h"
#include "geometry/triangle_fill.h"
#include "player/face_pass.h"

namespace {

using Image = std::vector<uint8_t>;

// Gives drawFaces() vertices that already carry screen positions and depths, then checks the
// painted pixels, the draw order and the depth keys. Scene owns the arrays its SceneModel points
// into, and FacePassTest owns the image behind the global backBuffer, which drawFaces() and
// fillTriangle() paint. Expected pictures come from calling fillTriangle() and nearClipEdge()
// directly, expected orders from bubbleOrder(). The draw order persists from frame to frame, so
// several tests draw one Scene repeatedly.
SceneVertex at(float screenX, float screenY, float viewZ) {
  return SceneVertex{0.0f, 0.0f, 0.0f, screenX, screenY, viewZ};
}

// A model built straight from screen positions, as the vertex pass leaves them.
struct Scene {
  // The faces and the model hold addresses into these vectors, so none may grow after
  // construction, and a copied Scene would still point into the original.
  std::vector<SceneVertex> vertices;
  std::vector<SceneFace> faces;
  std::vector<int32_t> order;
  std::vector<int32_t> keys;
  SceneModel model{};

  Scene(std::vector<SceneVertex> v, const std::vector<std::array<int, 3>>& corners)
      : vertices(std::move(v)) {
    for (const auto& c : corners) {
      // The corners point into the member vector, which already has its final contents; the
      // parameter v has been moved from.
      faces.push_back(SceneFace{{&vertices[c[0]], &vertices[c[1]], &vertices[c[2]]}});
    }
    // The first frame starts from file order, which decides between equal keys.
    for (size_t j = 0; j < faces.size(); ++j) {
      order.push_back(static_cast<int32_t>(j));
    }
    keys.assign(faces.size(), 0);
    model.lastVertex = static_cast<int16_t>(vertices.size() - 1);
    model.lastFace = static_cast<int16_t>(faces.size() - 1);
    model.vertices = vertices.data();
    model.faces = faces.data();
    model.drawOrder = order.data();
    model.depthKeys = keys.data();
  }
};

class FacePassTest : public ::testing::Test {
protected:
  void SetUp() override {
    image.assign(BACK_BUFFER_BYTES, 0);
    backBuffer = image.data();
  }
  // The image dies with the fixture, so the global must not keep pointing into it.
  void TearDown() override { backBuffer = nullptr; }

  Image draw(Scene& scene) {
    // Clears first, because drawFaces() itself leaves old pixels standing; the returned copy
    // survives later draws.
    std::fill(image.begin(), image.end(), 0);
    drawFaces(scene.model);
    return image;
  }
  uint8_t pixel(int x, int y) const { return image[static_cast<size_t>(y * 320 + x)]; }
  // Counting non-zero pixels works because the face colours, 2 to 7, are never 0.
  size_t painted() const {
    return static_cast<size_t>(
        std::count_if(image.begin(), image.end(), [](uint8_t p) { return p != 0; }));
  }

  Image image;
};

TEST_F(FacePassTest, ColourFollowsTheFaceNumber) {
  std::vector<SceneVertex> v;
  std::vector<std::array<int, 3>> corners;
  for (int j = 0; j < 7; ++j) {
    // The faces are 30 wide and 40 apart, so they do not overlap and each sample pixel belongs to
    // one face.
    const float left = 5.0f + 40.0f * static_cast<float>(j);
    v.push_back(at(left, 20.0f, 0.0f));
    v.push_back(at(left + 30.0f, 20.0f, 0.0f));
    v.push_back(at(left, 60.0f, 0.0f));
    corners.push_back({3 * j, 3 * j + 1, 3 * j + 2});
  }
  Scene scene(v, corners);
  draw(scene);
  // The colour is 2 plus the face number modulo 6, so face 6 is back at 2.
  const uint8_t expected[7] = {2, 3, 4, 5, 6, 7, 2};
  for (int j = 0; j < 7; ++j) {
    EXPECT_EQ(pixel(6 + 40 * j, 30), expected[j]) << "face " << j;
  }
}

TEST_F(FacePassTest, OnlyClockwiseFacesAreDrawn) {
  // Clockwise is meant as seen on the screen, with y growing downwards: right along the top, then
  // down to the left.
  Scene clockwise({at(10, 10, 0), at(150, 10, 0), at(10, 150, 0)}, {{0, 1, 2}});
  draw(clockwise);
  EXPECT_GT(painted(), 5000u);
  Scene counter({at(10, 10, 0), at(150, 10, 0), at(10, 150, 0)}, {{0, 2, 1}});
  draw(counter);
  EXPECT_EQ(painted(), 0u);
  // The corners lie on one line, so the area is 0 and neither winding is drawn.
  Scene edgeOn({at(10, 10, 0), at(150, 150, 0), at(80, 80, 0)}, {{0, 1, 2}, {0, 2, 1}});
  draw(edgeOn);
  EXPECT_EQ(painted(), 0u);
}

TEST_F(FacePassTest, AProductDifferenceAboveMinusOneIsCulled) {
  // Nearly collinear: the difference is -0.2, but the truncated corners
  // (10,10) (30,30) (19,20) would fill a pixel.
  Scene thin({at(10.99f, 10.99f, 0), at(30.99f, 30.99f, 0), at(19.99f, 20.0f, 0)}, {{0, 1, 2}});
  draw(thin);
  EXPECT_EQ(painted(), 0u);
  // Fills the same truncated corners directly, which proves that the empty image came from the
  // cull and not from a triangle too thin to paint.
  fillTriangle(10, 10, 30, 30, 19, 20, 2);
  EXPECT_GT(painted(), 0u);
  // Here the difference is 20 x (8.91 - 10.01) = -22, well below -1.
  Scene wider({at(10.99f, 10.99f, 0), at(30.99f, 30.99f, 0), at(19.9f, 21.0f, 0)}, {{0, 1, 2}});
  draw(wider);
  EXPECT_GT(painted(), 0u);
}

TEST_F(FacePassTest, TrivialRejectionNeedsAllCornersBeyondOneEdge) {
  // Two corners lie right of the 320 columns and one inside, so the face must be clipped and not
  // rejected.
  Scene straddling({at(330, 20, 0), at(340, 90, 0), at(300, 60, 0)}, {{0, 1, 2}});
  // Corner order that runs clockwise on the screen.
  straddling.faces[0] =
      SceneFace{{&straddling.vertices[0], &straddling.vertices[1], &straddling.vertices[2]}};
  draw(straddling);
  // If this corner order is the culled winding, the opposite one is tried, so the test does not
  // depend on which is which.
  if (painted() == 0u) {
    std::swap(straddling.faces[0].corners[1], straddling.faces[0].corners[2]);
    draw(straddling);
  }
  EXPECT_GT(painted(), 0u);
  for (int y = 0; y < 200; ++y) {
    // No corner lies left of x = 300, so any pixel there would be a right-hand overrun that
    // wrapped into the next row.
    for (int x = 0; x < 300; ++x) {
      ASSERT_EQ(pixel(x, y), 0) << x << "," << y;
    }
  }
  EXPECT_NE(pixel(319, 60), 0);
}

TEST_F(FacePassTest, FarFacesAreDrawnFirstAndEqualKeysKeepThePreviousOrder) {
  // Two overlapping squares' worth of triangles; keys from the depths.
  auto twoFaces = [](float depth0, float depth1) {
    // Both triangles cover the pixel (100, 60), so its colour tells which was drawn last.
    return Scene({at(20, 20, depth0), at(200, 20, depth0), at(20, 180, depth0), at(60, 40, depth1),
                  at(260, 40, depth1), at(60, 190, depth1)},
                 {{0, 1, 2}, {3, 4, 5}});
  };
  Scene nearFirst = twoFaces(10.0f, 300.0f); // face 0 nearer: drawn last
  draw(nearFirst);
  EXPECT_EQ(pixel(100, 60), 2);
  EXPECT_EQ(nearFirst.order, (std::vector<int32_t>{1, 0}));
  // A key is the sum of the three corner depths, truncated, and stands under its face number: 3 x
  // 10 = 30 and 3 x 300 = 900.
  EXPECT_EQ(nearFirst.keys, (std::vector<int32_t>{30, 900}));

  // 3 x 10.1 and 3 x 10.2 both truncate to 30: file order on the first frame.
  Scene equal = twoFaces(10.1f, 10.2f);
  draw(equal);
  EXPECT_EQ(equal.keys[0], equal.keys[1]);
  EXPECT_EQ(pixel(100, 60), 3);
  // The order left by an earlier frame holds among equal keys.
  equal.order = {1, 0};
  draw(equal);
  EXPECT_EQ(pixel(100, 60), 2);
  EXPECT_EQ(equal.order, (std::vector<int32_t>{1, 0}));
}

TEST_F(FacePassTest, TheBufferIsNotClearedBetweenFrames) {
  Scene scene({at(10, 10, 0), at(50, 10, 0), at(10, 50, 0)}, {{0, 1, 2}});
  std::fill(image.begin(), image.end(), 99);
  // Called directly because draw() would clear the 99s.
  drawFaces(scene.model);
  EXPECT_EQ(pixel(15, 15), 2);
  EXPECT_EQ(pixel(200, 150), 99);
}

// The bubble sort of the face pass, as a reference.
void bubbleOrder(std::vector<int32_t>& order, const std::vector<int32_t>& keys) {
  bool swapped = true;
  // Repeats until a pass makes no swap.
  while (swapped) {
    swapped = false;
    for (size_t i = 0; i + 1 < order.size(); ++i) {
      // Strictly less puts larger keys first and never swaps equal ones: keys 5, 9, 9 turn the
      // order 0, 1, 2 into 1, 2, 0. Swapping equals would also never end.
      if (keys[order[i]] < keys[order[i + 1]]) {
        std::swap(order[i], order[i + 1]);
        swapped = true;
      }
    }
  }
}

TEST_F(FacePassTest, OrderIsTheBubbleSortsFromThePreviousOrder) {
  // The fixed seed makes a failure repeatable.
  std::mt19937 random(1994);
  for (int faceCount : {1, 2, 31, 33, 100, 1000, 5000}) {
    // Every face edge-on, so only the order is computed.
    std::vector<SceneVertex> v;
    std::vector<std::array<int, 3>> corners;
    for (int j = 0; j < faceCount; ++j) {
      v.push_back(at(0, 0, 0));
      // Using one vertex for all three corners gives area 0 and makes the key three times a single
      // depth.
      corners.push_back({j, j, j});
    }
    Scene scene(v, corners);
    // Carried through the frames like scene.order, so an order that is wrong among ties shows in
    // later frames too.
    std::vector<int32_t> expected = scene.order;
    for (int frame = 0; frame < 6; ++frame) {
      // Few distinct keys, so that ties are common; some frames nearly ordered.
      std::uniform_int_distribution<int> key(-20, frame % 2 == 0 ? 20 : 3);
      for (int j = 0; j < faceCount; ++j) {
        scene.vertices[j].viewZ = static_cast<float>(key(random));
      }
      drawFaces(scene.model);
      std::vector<int32_t> keys(static_cast<size_t>(faceCount));
      for (int j = 0; j < faceCount; ++j) {
        // The depths are small whole numbers, so the product is exact: -7 gives -21.
        keys[j] = static_cast<int32_t>(3.0f * scene.vertices[j].viewZ);
      }
      bubbleOrder(expected, keys);
      ASSERT_EQ(scene.keys, keys) << faceCount << " faces, frame " << frame;
      ASSERT_EQ(scene.order, expected) << faceCount << " faces, frame " << frame;
    }
  }
}

// Corners behind the near plane: the triangles each case fills, built from
// the clips the dispatch table names.
struct NearCase {
  const char* name;
  bool behindA, behindB, behindC;
};

// Builds the picture of one face in colour 2, so it fits only face 0. Corners in front are
// truncated to whole pixels, and each corner behind is replaced by cut points on its edges to the
// front corners.
void expectedNearImage(Image& out, const SceneVertex& a, const SceneVertex& b, const SceneVertex& c,
                       const NearCase& n) {
  std::fill(out.begin(), out.end(), 0);
  // fillTriangle() paints through the global, so it is turned to out for the fills and put back at
  // the end.
  uint8_t* saved = backBuffer;
  backBuffer = out.data();
  auto point = [](const SceneVertex& v) {
    return std::array<int32_t, 2>{static_cast<int32_t>(v.screenX), static_cast<int32_t>(v.screenY)};
  };
  // The order of the arguments matters: the corner behind comes first, and swapping them may round
  // the cut to another pixel.
  auto clip = [](const SceneVertex& behind, const SceneVertex& front) {
    std::array<int32_t, 2> p{};
    nearClipEdge(behind, front, p[0], p[1]);
    return p;
  };
  auto fill = [](std::array<int32_t, 2> p, std::array<int32_t, 2> q, std::array<int32_t, 2> r) {
    fillTriangle(p[0], p[1], q[0], q[1], r[0], r[1], 2);
  };
  const auto pa = point(a), pb = point(b), pc = point(c);
  // One bit per corner, A = 1, B = 2, C = 4, so B and C together give 6. The value 7 matches no
  // branch and leaves the picture empty.
  const int behind = (n.behindA ? 1 : 0) + (n.behindB ? 2 : 0) + (n.behindC ? 4 : 0);
  if (behind == 0) {
    fill(pa, pb, pc);
  } else if (behind == 4) {
    // One corner behind leaves four points, filled as two triangles. Which diagonal splits them
    // matters, since the comparison is pixel for pixel.
    const auto p = clip(c, a), q = clip(c, b);
    fill(pa, pb, q);
    fill(pa, q, p);
  } else if (behind == 2) {
    const auto p = clip(b, a), q = clip(b, c);
    fill(pa, q, pc);
    fill(p, q, pa);
  } else if (behind == 1) {
    const auto p = clip(a, b), q = clip(a, c);
    fill(p, pb, pc);
    fill(p, pc, q);
  } else if (behind == 6) {
    // With two corners behind, the front corner and its two cut points make a single triangle.
    fill(pa, clip(b, a), clip(c, a));
  } else if (behind == 5) {
    fill(clip(a, b), pb, clip(c, b));
  } else if (behind == 3) {
    fill(clip(a, c), clip(b, c), pc);
  }
  backBuffer = saved;
}

TEST_F(FacePassTest, NearPlaneDispatchFillsTheVisiblePart) {
  const NearCase cases[] = {
      {"none", false, false, false},  {"C", false, false, true},
      {"B", false, true, false},      {"A", true, false, false},
      {"B and C", false, true, true}, {"A and C", true, false, true},
      {"A and B", true, true, false}, {"all three", true, true, true},
  };
  // Fractional positions, so that which corner is the clip's base shows.
  const SceneVertex front[3] = {at(40.7f, 30.3f, 150.0f), at(290.2f, 60.8f, 40.0f),
                                at(120.6f, 190.4f, -60.0f)};
  // All three depths lie below -100, the near plane, while the -60 above is still in front of it.
  const float behindDepth[3] = {-260.0f, -180.0f, -131.0f};
  Image expected(BACK_BUFFER_BYTES);
  for (const NearCase& n : cases) {
    // A fresh copy for each case, so a depth set behind the plane does not carry over to the next
    // one.
    SceneVertex corners[3] = {front[0], front[1], front[2]};
    const bool behind[3] = {n.behindA, n.behindB, n.behindC};
    for (int i = 0; i < 3; ++i) {
      if (behind[i]) {
        corners[i].viewZ = behindDepth[i];
      }
    }
    Scene scene({corners[0], corners[1], corners[2]}, {{0, 1, 2}});
    draw(scene);
    expectedNearImage(expected, scene.vertices[0], scene.vertices[1], scene.vertices[2], n);
    EXPECT_EQ(image, expected) << n.name;
    if (n.behindA && n.behindB && n.behindC) {
      EXPECT_EQ(painted(), 0u) << n.name;
    } else {
      EXPECT_GT(painted(), 500u) << n.name;
    }
  }
}

TEST_F(FacePassTest, ACornerOnTheNearPlaneIsInFront) {
  Scene onPlane({at(40.7f, 30.3f, 150.0f), at(290.2f, 60.8f, 40.0f), at(120.6f, 190.4f, -100.0f)},
                {{0, 1, 2}});
  draw(onPlane);
  Image drawn = image;
  std::fill(image.begin(), image.end(), 0);
  // The unclipped corners, truncated: 40.7 becomes 40 and 190.4 becomes 190. Equality therefore
  // shows that no clip took place at a depth of exactly -100.
  fillTriangle(40, 30, 290, 60, 120, 190, 2);
  EXPECT_EQ(drawn, image);
  // Behind it, the clip cuts the face down.
  onPlane.vertices[2].viewZ = -130.0f;
  draw(onPlane);
  EXPECT_NE(image, drawn);
}

TEST_F(FacePassTest, CornersPastTheSingularityDrawOnlyInsideTheImage) {
  // Behind corners next to the projection's singularity, far beyond 32 bits,
  // in both windings: whatever is drawn stays inside rows 1 to 199.
  Scene scene({at(160.0f, 100.0f, 50.0f), at(4e11f, 3e12f, -199.99f), at(-2e11f, 3e12f, -199.99f),
               at(200.0f, 150.0f, -150.0f)},
              {{0, 2, 1}, {0, 1, 2}, {1, 3, 0}, {0, 3, 1}, {2, 3, 0}, {0, 3, 2}});
  // Corner 0 is the only one in front and belongs to every face, so each face needs two cuts. Each
  // triangle is listed in both windings, so the cull cannot hide it whichever way it turns.
  std::fill(image.begin(), image.end(), 0);
  drawFaces(scene.model);
  for (int x = 0; x < 320; ++x) {
    EXPECT_EQ(pixel(x, 0), 0);
  }
}

} // namespace
