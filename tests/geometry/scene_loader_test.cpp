// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/scene_file_bytes.h"
#include "geometry/scene_loader.h"

namespace {

// Gives each test a scene file in a temporary folder of its own and one model to load it into. A
// test builds bytes, load() writes them to path and runs loadScene on them, and the test then
// checks the model or sceneLoadError. TearDown frees whatever the last load left, so a test that
// loads successfully more than once has to call freeScene in between.
class SceneLoaderTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The process number and the test name keep tests that run side by side out of each other's
    // folders.
    directory = std::filesystem::temp_directory_path() /
                ("scene_loader_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(directory);
    path = (directory / "level01.bi2").string();
  }
  void TearDown() override {
    // This also runs after refused loads, so freeScene has to accept a model whose vertices are
    // null.
    freeScene(model);
    std::filesystem::remove_all(directory);
  }

  uint8_t load(const std::vector<uint8_t>& bytes, int32_t scale) {
    writeFileBytes(path, bytes);
    return loadScene(model, path.c_str(), scale);
  }

  std::filesystem::path directory;
  std::string path;
  // Zeroed at the start, since ScaleRule passes it to freeScene before anything has been loaded.
  SceneModel model{};
};

const std::vector<SceneFileVertex> SQUARE = {
    {1.5f, -2.0f, 10.0f}, {3.0f, -2.0f, 10.0f}, {3.0f, 4.0f, 12.0f}, {1.5f, 4.0f, 12.0f}};
// The two triangles share vertices 0 and 2, which the sharing test relies on.
const std::vector<SceneFileFace> TWO_FACES = {{0, 1, 2}, {0, 2, 3}};

TEST_F(SceneLoaderTest, EmptySceneHasNoLastElements) {
  ASSERT_EQ(load(sceneFileBytes({}, {}), -20), 0) << sceneLoadError;
  // The model keeps the last index, not a count, so empty is -1 and four vertices give 3.
  EXPECT_EQ(model.lastVertex, -1);
  EXPECT_EQ(model.lastFace, -1);
}

TEST_F(SceneLoaderTest, VerticesFacesAndOrderInFileOrder) {
  ASSERT_EQ(load(sceneFileBytes(SQUARE, TWO_FACES), -20), 0) << sceneLoadError;
  ASSERT_EQ(model.lastVertex, 3);
  ASSERT_EQ(model.lastFace, 1);
  // A scale of -20 multiplies by 20: 1.5 becomes 30, -2 becomes -40 and 12 becomes 240.
  EXPECT_EQ(model.vertices[0].x, 30.0f);
  EXPECT_EQ(model.vertices[0].y, -40.0f);
  EXPECT_EQ(model.vertices[2].z, 240.0f);
  // Corners are pointers into the model's vertex array, not indices, so they hold only as long as
  // that array stays in place.
  EXPECT_EQ(model.faces[0].corners[0], &model.vertices[0]);
  EXPECT_EQ(model.faces[0].corners[1], &model.vertices[1]);
  EXPECT_EQ(model.faces[0].corners[2], &model.vertices[2]);
  EXPECT_EQ(model.faces[1].corners[2], &model.vertices[3]);
  // The draw order starts out as the file order.
  EXPECT_EQ(model.drawOrder[0], 0);
  EXPECT_EQ(model.drawOrder[1], 1);
}

TEST_F(SceneLoaderTest, SharedVertexIsOneRecord) {
  ASSERT_EQ(load(sceneFileBytes(SQUARE, TWO_FACES), -20), 0) << sceneLoadError;
  // Moving vertex 2 through face 0 moves face 1's corner too.
  model.faces[0].corners[2]->x = 77.0f;
  EXPECT_EQ(model.faces[1].corners[1]->x, 77.0f);
}

TEST_F(SceneLoaderTest, ScaleRule) {
  const struct {
    int32_t scale;
    // A negative scale multiplies by its size and a positive one divides: -20 gives 1.5 * 20 = 30,
    // 4 gives 1.5 / 4 = 0.375. Zero gives 0 instead of a division by zero, and 1 and -1 both leave
    // the value as it is.
    float x;
  } cases[] = {{-20, 30.0f}, {4, 0.375f}, {0, 0.0f}, {1, 1.5f}, {-1, 1.5f}};
  for (const auto& c : cases) {
    freeScene(model);
    ASSERT_EQ(load(sceneFileBytes({{1.5f, -3.0f, 0.1f}}, {}), c.scale), 0) << sceneLoadError;
    EXPECT_EQ(model.vertices[0].x, c.x) << "scale " << c.scale;
  }
  // The product is formed in double and then rounded once to float32.
  freeScene(model);
  ASSERT_EQ(load(sceneFileBytes({{1.5f, -3.0f, 0.1f}}, {}), 3), 0);
  // 0.1f / 3 has no exact float32 value, so this coordinate exposes the rounding, while -3 / 3 is
  // exact.
  EXPECT_EQ(model.vertices[0].z, static_cast<float>(static_cast<double>(0.1f) / 3));
  EXPECT_EQ(model.vertices[0].y, -1.0f);
}

TEST_F(SceneLoaderTest, BytesAfterTheLastFaceAreIgnored) {
  std::vector<uint8_t> bytes = sceneFileBytes(SQUARE, TWO_FACES);
  // The counts alone decide where reading stops; the two faces are complete before these five
  // bytes.
  bytes.insert(bytes.end(), {0xFF, 0xFF, 0x7F, 0x00, 0x01});
  ASSERT_EQ(load(bytes, -20), 0) << sceneLoadError;
  EXPECT_EQ(model.lastFace, 1);
}

// Takes its bytes by value, so the caller's good file stays whole for the next cut.
std::vector<uint8_t> truncated(std::vector<uint8_t> bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

std::vector<uint8_t> withCount(int16_t vertexCount, int16_t faceCount) {
  std::vector<uint8_t> bytes;
  appendInt16(bytes, vertexCount);
  // A negative count gets no vertex data, so the face count follows it directly; a positive one
  // gets 12 zero bytes for each vertex.
  if (vertexCount > 0) {
    for (int i = 0; i < vertexCount * 12; ++i) {
      bytes.push_back(0);
    }
  }
  appendInt16(bytes, faceCount);
  return bytes;
}

TEST_F(SceneLoaderTest, MalformedFilesAreRefusedWithTheirDefect) {
  const std::vector<uint8_t> good = sceneFileBytes(SQUARE, TWO_FACES); // 4 + 48 + 12 bytes
  const struct {
    // The cuts follow the layout: 2 + 12 + 7 = 21 bytes end seven bytes into vertex 1, 50 bytes
    // end right after the fourth vertex, and 63 bytes lack only the last byte of face 1. Vertices
    // and faces are numbered from 0 in the messages, so vertex 4 of 4 is the first one past the
    // end.
    const char* name;
    std::vector<uint8_t> bytes;
    std::string message;
  } cases[] = {
      {"empty file", {}, "ends before the vertex count"},
      {"one byte", {4}, "ends before the vertex count"},
      {"inside a vertex", truncated(good, 2 + 12 + 7), "ends inside vertex 1 of 4"},
      {"no face count", truncated(good, 50), "ends before the face count"},
      {"inside a face", truncated(good, 4 + 48 + 6 + 5), "ends inside face 1 of 2"},
      {"negative vertex count", withCount(-3, 0), "negative vertex count -3"},
      {"negative face count", withCount(2, -1), "negative face count -1"},
      {"corner past the end", sceneFileBytes(SQUARE, {{0, 1, 2}, {3, 4, 0}}),
       "face 1 names vertex 4 of 4"},
      {"negative corner", sceneFileBytes(SQUARE, {{0, -1, 2}}), "face 0 names vertex -1 of 4"},
      {"corner without vertices", sceneFileBytes({}, {{0, 0, 0}}), "face 0 names vertex 0 of 0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(load(c.bytes, -20), 1) << c.name;
    EXPECT_EQ(std::string(sceneLoadError), path + ": " + c.message) << c.name;
    // A refused file leaves an empty model, even when the defect lies in the faces and all
    // vertices were readable. That is why this loop can load again without freeScene.
    EXPECT_EQ(model.lastVertex, -1) << c.name;
    EXPECT_EQ(model.lastFace, -1) << c.name;
    EXPECT_EQ(model.vertices, nullptr) << c.name;
  }
}

TEST_F(SceneLoaderTest, MissingAndUnreadableFiles) {
  const std::string missing = (directory / "nothing.bi2").string();
  EXPECT_EQ(loadScene(model, missing.c_str(), -20), 1);
  EXPECT_EQ(std::string(sceneLoadError), missing + ": No such file or directory");
  // A folder does exist, so it needs a message of its own instead of the system's text for a
  // missing file.
  const std::string folder = directory.string();
  EXPECT_EQ(loadScene(model, folder.c_str(), -20), 1);
  EXPECT_EQ(std::string(sceneLoadError), folder + ": not a regular file");
  EXPECT_EQ(model.lastFace, -1);
}

} // namespace
