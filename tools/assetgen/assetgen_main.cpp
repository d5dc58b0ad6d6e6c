// SPDX-License-Identifier: GPL-2.0-or-later
// zebranium-assetgen FOLDER: writes the ten files the show reads into FOLDER.
// zebranium-assetgen --icons FOLDER: writes the program's icons into FOLDER.
// zebranium-assetgen --windows-icon FILE: writes them as one Windows icon.
// zebranium-assetgen --maskable-icon FILE: writes the page's maskable icon.
#include <cstdio>
#include <string>

#include "tools/assetgen/assets.h"
#include "tools/assetgen/icons.h"
#include "tools/assetgen/windows_icon.h"
#include "tools/common/tool_main.h"

namespace {

const char* const USAGE = "usage: zebranium-assetgen FOLDER\n"
                          "       zebranium-assetgen --icons FOLDER\n"
                          "       zebranium-assetgen --windows-icon FILE.ico\n"
                          "       zebranium-assetgen --maskable-icon FILE.png\n"
                          "       zebranium-assetgen --help | --version\n"
                          "  writes the show's ten files into FOLDER, the same bytes every time;\n"
                          "  with --icons, the program's icon in ten sizes\n"
                          "  (FOLDER/NxN/apps/zebranium.png); with --windows-icon, six of them\n"
                          "  in one Windows icon file; with --maskable-icon, the icon of 512\n"
                          "  pixels for launchers that cut it to a shape of their own\n";

int generate(int argc, char** argv) {
  const std::string option = argc == 3 ? argv[1] : "";
  const bool icons = option == "--icons";
  const bool windowsIcon = option == "--windows-icon";
  const bool maskableIcon = option == "--maskable-icon";
  if (argc != 2 && !icons && !windowsIcon && !maskableIcon) {
    std::fputs(USAGE, stderr);
    return 2;
  }
  std::string error;
  const bool written = icons          ? writeIcons(argv[2], error)
                       : windowsIcon  ? writeWindowsIcon(argv[2], error)
                       : maskableIcon ? writeMaskableIcon(argv[2], error)
                                      : writeAssets(generateAssets(), argv[1], error);
  if (!written) {
    return toolFail(error, 1);
  }
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  return runTool("zebranium-assetgen", USAGE, argc, argv, generate);
}
