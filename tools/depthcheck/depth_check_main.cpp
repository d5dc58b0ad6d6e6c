// SPDX-License-Identifier: GPL-2.0-or-later
// zebranium-depthcheck DATA_FOLDER [PICTURE_FOLDER]: replays keys.dat over
// level01.bi2 and prints, per drawn frame and in sum, how many pixels the
// painter's order paints otherwise than a depth buffer would, and how many no
// face covers (where the old frame would show). With a picture folder, every
// frame over 20 of either is written there as a PNG: the stage's frame, the
// depth-buffered frame, and the counted pixels in red, the uncovered in green.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "geometry/trig_tables.h"
#include "platform/files/png_files.h"
#include "tools/common/depth_check.h"
#include "tools/common/scene_file.h"
#include "tools/common/tool_main.h"
#include "tools/common/whole_file.h"

namespace {

constexpr int LIMIT = 20;

const char* const USAGE =
    "usage: zebranium-depthcheck DATA_FOLDER [PICTURE_FOLDER]\n"
    "       zebranium-depthcheck --help | --version\n"
    "  replays DATA_FOLDER/keys.dat over DATA_FOLDER/level01.bi2 (seen in the\n"
    "  palette of DATA_FOLDER/title6.dat) and counts, per drawn frame, the pixels\n"
    "  where the painter's order shows a far face over a near one and the pixels\n"
    "  no face covers; with PICTURE_FOLDER (made when missing), writes each frame\n"
    "  over 20 such pixels there as frameNNNN.png (stage, depth buffer, difference)\n";

int check(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fputs(USAGE, stderr);
    return 2;
  }
  const std::string data = argv[1];
  std::string error;
  std::vector<uint8_t> keys;
  if (!readWholeFile(data + "/keys.dat", COMMAND_FILE_LIMIT, keys, error))
    return toolFail(error, 1);
  if (keys.empty())
    return toolFail(data + "/keys.dat: an empty command stream", 1);
  // The scene is seen in palette 6 (palette 5 as stage 2 tints it); a title
  // file keeps 8-bit components.
  std::vector<uint8_t> title6;
  if (!readWholeFile(data + "/title6.dat", TITLE_FILE_LIMIT, title6, error))
    return toolFail(error, 1);
  if (title6.size() < 128 + 768)
    return toolFail(data + "/title6.dat: too short to be a title picture", 1);
  const uint8_t* palette = title6.data() + title6.size() - 768;
  const std::string scenePath = data + "/level01.bi2";
  std::vector<uint8_t> sceneBytes;
  if (!readWholeFile(scenePath, SCENE_FILE_LIMIT, sceneBytes, error))
    return toolFail(error, 1);
  SceneMesh mesh;
  if (!decodeScene(sceneBytes, mesh))
    return toolFail(scenePath + ": not a scene file (shorter than its counts promise)", 1);
  // The picture folder is made as the runner's --frames makes its own.
  if (argc == 3) {
    std::error_code made;
    std::filesystem::create_directories(argv[2], made);
    if (made || !std::filesystem::is_directory(argv[2]))
      return toolFail(std::string(argv[2]) + ": " +
                          (made ? made.message() : std::string("not a folder")) +
                          " (the folder for the pictures)",
                      1);
  }
  buildTrigTables(1);
  // Where a face lies, for the report; the show's loader has checked the
  // corners, but this is the file as the tool decoded it.
  auto centre = [&](int32_t face) {
    if (face < 0 || static_cast<size_t>(face) >= mesh.faces.size())
      return std::to_string(face);
    double c[3] = {0, 0, 0};
    for (int16_t v : mesh.faces[static_cast<size_t>(face)]) {
      if (v < 0 || static_cast<size_t>(v) >= mesh.vertices.size())
        return std::to_string(face);
      const MeshVertex& m = mesh.vertices[static_cast<size_t>(v)];
      c[0] += m.x * 20.0 / 3;
      c[1] += m.y * 20.0 / 3;
      c[2] += m.z * 20.0 / 3;
    }
    return std::to_string(face) + " (" + std::to_string(static_cast<int>(c[0])) + " " +
           std::to_string(static_cast<int>(c[1])) + " " + std::to_string(static_cast<int>(c[2])) +
           ")";
  };
  std::vector<std::string> culprits;
  bool picturesFailed = false;
  auto picture = [&](const DepthCheckImages& f) {
    int counted = 0;
    int open = 0;
    for (int p = 320; p < 64000; ++p)
      open += f.paintedFace[p] < 0 ? 1 : 0;
    std::map<std::pair<int32_t, int32_t>, int> pairs;
    for (int p = 0; p < 64000; ++p) {
      counted += f.counted[p];
      if (f.counted[p])
        ++pairs[{f.paintedFace[p], f.nearestFace[p]}];
    }
    if (counted <= LIMIT && open <= LIMIT) {
      culprits.emplace_back();
      return;
    }
    std::pair<std::pair<int32_t, int32_t>, int> most{{-1, -1}, 0};
    for (const auto& entry : pairs)
      if (entry.second > most.second)
        most = entry;
    culprits.push_back("face " + centre(most.first.first) + " over face " +
                       centre(most.first.second) + ", " + std::to_string(most.second) + " pixels");
    if (argc != 3 || picturesFailed)
      return;
    const std::vector<uint8_t> rgb = depthCheckPanels(f, palette);
    char name[32];
    std::snprintf(name, sizeof name, "/frame%04d.png", f.frame);
    std::string why;
    if (!writePng(argv[2] + std::string(name), DEPTH_PANELS_WIDTH, 200, rgb.data(), why)) {
      // One failure is told; the count goes on without pictures.
      toolSay(why);
      picturesFailed = true;
    }
  };
  const DepthCheckReport report = checkPaintersOrder(scenePath, keys, picture);
  for (size_t i = 0; i < report.differing.size(); ++i)
    if (report.differing[i] > LIMIT)
      std::printf("frame %zu: %d pixels; most: %s\n", i, report.differing[i], culprits[i].c_str());
  std::printf("%zu frames; worst frame %d with %d pixels; %d frames over %d pixels, %d over 100\n",
              report.differing.size(), report.worstFrame(), report.worstPixels(),
              report.framesOver(LIMIT), LIMIT, report.framesOver(100));
  int open = 0;
  int openFrames = 0;
  for (size_t i = 0; i < report.uncovered.size(); ++i) {
    const int n = report.uncovered[i];
    if (n > LIMIT)
      std::printf("frame %zu: %d pixels no face covers\n", i, n);
    open = std::max(open, n);
    openFrames += n > 0 ? 1 : 0;
  }
  std::printf("%d frames show pixels no face covers, at most %d in one frame\n", openFrames, open);
  if (report.unfaithful != 0) {
    std::printf("the replayed painter differs from the stage in %lld pixels\n",
                static_cast<long long>(report.unfaithful));
    return 1;
  }
  return picturesFailed ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
  return runTool("zebranium-depthcheck", USAGE, argc, argv, check);
}
