// SPDX-License-Identifier: GPL-2.0-or-later
// zebranium-assetgen FOLDER: writes the ten files the show reads into FOLDER.
// zebranium-assetgen --icons FOLDER: writes the program's icons into FOLDER.
#include <cstdio>
#include <string>

#include "tools/assetgen/assets.h"
#include "tools/assetgen/icons.h"
#include "tools/common/tool_main.h"

namespace {

const char* const USAGE = "usage: zebranium-assetgen FOLDER\n"
                          "       zebranium-assetgen --icons FOLDER\n"
                          "  writes the show's ten files into FOLDER, the same bytes every time;\n"
                          "  with --icons, the program's icon in eight sizes\n"
                          "  (FOLDER/NxN/apps/zebranium.png)\n";

int generate(int argc, char** argv) {
  const bool icons = argc == 3 && std::string(argv[1]) == "--icons";
  if (argc != 2 && !icons) {
    std::fputs(USAGE, stderr);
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
  return runTool("zebranium-assetgen", USAGE, argc, argv, generate);
}
