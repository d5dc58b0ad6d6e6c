// zebranium-scene [--scale S] [--up y|z] [--flip-winding] IN.obj OUT.bi2
//
// Makes a Wavefront OBJ model into a scene file the show reads. The viewer
// starts at the model's origin looking along its front direction; one file
// unit is 20 scene units, a move is 100 scene units (5 file units). Exit
// status 2 when the model cannot be read or does not fit the file, 1 when
// OUT cannot be written (which then stays as it was).
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "obj_scene.h"
#include "platform/viewer/safe_file.h"
#include "tool_main.h"

namespace {

const char* const USAGE =
    "usage: zebranium-scene [--scale S] [--up y|z] [--flip-winding] IN.obj OUT.bi2\n"
    "  --scale S        multiply the model's coordinates by S (default 1)\n"
    "  --up y|z         the model's up axis (default y: the front looks along -z)\n"
    "  --flip-winding   faces wound clockwise are the front (or: seen from inside)\n";

int fail(const std::string& message) {
  std::fprintf(stderr, "zebranium-scene: %s\n", message.c_str());
  return 2;
}

int convert(int argc, char** argv) {
  SceneOptions options;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(USAGE, stdout);
      return 0;
    } else if (arg == "--flip-winding") {
      options.flipWinding = true;
    } else if (arg == "--scale" || arg == "--up") {
      if (i + 1 >= argc)
        return fail(arg + " needs a value\n" + USAGE);
      const std::string value = argv[++i];
      if (arg == "--up") {
        if (value != "y" && value != "z")
          return fail("--up takes y or z, not \"" + value + "\"");
        options.up = value == "y" ? UpAxis::Y : UpAxis::Z;
      } else {
        size_t used = 0;
        try {
          options.scale = std::stod(value, &used);
        } catch (...) {
          used = 0;
        }
        if (used != value.size() || !std::isfinite(options.scale) || !(options.scale > 0))
          return fail("--scale takes a finite number above 0, not \"" + value + "\"");
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      return fail("unknown option " + arg + "\n" + USAGE);
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 2)
    return fail(std::string("one OBJ file and one output file are needed\n") + USAGE);

  SceneMesh mesh;
  SceneReport report;
  std::string error;
  if (!sceneFromObj(files[0], options, mesh, report, error))
    return fail(error);
  const std::vector<uint8_t> bytes = encodeScene(mesh);
  if (!writeWholeFile(files[1], bytes.data(), bytes.size(), error)) {
    std::fprintf(stderr, "zebranium-scene: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s: %s\n", files[1].c_str(), describeScene(report).c_str());
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  return runTool("zebranium-scene", argc, argv, convert);
}
