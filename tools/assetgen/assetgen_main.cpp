// zebranium-assetgen FOLDER: writes the ten files the show reads into FOLDER.
#include <cstdio>
#include <string>

#include "assets.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zebranium-assetgen FOLDER\n");
    return 2;
  }
  std::string error;
  if (!writeAssets(generateAssets(), argv[1], error)) {
    std::fprintf(stderr, "zebranium-assetgen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
