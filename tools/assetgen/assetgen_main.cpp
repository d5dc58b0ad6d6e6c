// zebranium-assetgen FOLDER: writes the ten files the show reads into FOLDER.
// zebranium-assetgen --icons FOLDER: writes the program's icons into FOLDER.
#include <cstdio>
#include <string>

#include "assets.h"
#include "icons.h"
#include "tool_main.h"

namespace {

int generate(int argc, char** argv) {
  const bool icons = argc == 3 && std::string(argv[1]) == "--icons";
  if (argc != 2 && !icons) {
    std::fprintf(stderr, "usage: zebranium-assetgen FOLDER\n"
                         "       zebranium-assetgen --icons FOLDER\n");
    return 2;
  }
  std::string error;
  if (icons ? !writeIcons(argv[2], error) : !writeAssets(generateAssets(), argv[1], error)) {
    std::fprintf(stderr, "zebranium-assetgen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  return runTool("zebranium-assetgen", argc, argv, generate);
}
