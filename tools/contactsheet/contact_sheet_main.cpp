// zebranium-contactsheet DATA_FOLDER OUT.png: the seven title pictures in
// their own palettes on one sheet, with picture 5 beside its green-tinted self
// and the sprite corner of picture 6 enlarged over a checkerboard.
#include <cstdio>
#include <string>
#include <vector>

#include "display/title_pictures.h"
#include "pcx_file.h"
#include "platform/viewer/png_files.h"
#include "tinted_palette.h"
#include "tool_main.h"
#include "whole_file.h"

namespace {

constexpr int PANEL_W = 320;
constexpr int PANEL_H = 200;
constexpr int GAP = 4;
constexpr int COLUMNS = 4;
constexpr int ROWS = 2;

struct Sheet {
  int width = COLUMNS * PANEL_W + (COLUMNS + 1) * GAP;
  int height = ROWS * PANEL_H + (ROWS + 1) * GAP;
  std::vector<uint8_t> rgb = std::vector<uint8_t>(static_cast<size_t>(width * height * 3), 24);

  void put(int x, int y, const Rgb& c) {
    const size_t at = static_cast<size_t>((y * width + x) * 3);
    // DAC components are six bits; spread them over eight as the VGA shows them.
    rgb[at] = static_cast<uint8_t>((c.r << 2) | (c.r >> 4));
    rgb[at + 1] = static_cast<uint8_t>((c.g << 2) | (c.g >> 4));
    rgb[at + 2] = static_cast<uint8_t>((c.b << 2) | (c.b >> 4));
  }

  // zoom > 1 shows the top-left corner enlarged, colour 0 as a checkerboard.
  void panel(int slot, const IndexedImage& image, const std::array<Rgb, 256>& palette,
             int zoom = 1) {
    const int left = GAP + (slot % COLUMNS) * (PANEL_W + GAP);
    const int top = GAP + (slot / COLUMNS) * (PANEL_H + GAP);
    for (int y = 0; y < PANEL_H; ++y) {
      for (int x = 0; x < PANEL_W; ++x) {
        const uint8_t index = image.at(x / zoom, y / zoom);
        Rgb c = palette[index];
        if (zoom > 1 && index == 0)
          c = ((x / 8 + y / 8) % 2) ? Rgb{20, 20, 24} : Rgb{28, 28, 32};
        put(left + x, top + y, c);
      }
    }
  }
};

int makeSheet(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zebranium-contactsheet DATA_FOLDER OUT.png\n");
    return 2;
  }
  std::vector<IndexedImage> pictures;
  for (int n = 1; n <= TITLE_PICTURE_COUNT; ++n) {
    const std::string path = std::string(argv[1]) + "/title" + std::to_string(n) + ".dat";
    std::vector<uint8_t> bytes;
    std::string error;
    if (!readWholeFile(path, TITLE_FILE_LIMIT, bytes, error)) {
      std::fprintf(stderr, "zebranium-contactsheet: %s\n", error.c_str());
      return 1;
    }
    IndexedImage image;
    if (!decodePcx(bytes, image) || image.width != 320 || image.height != 200) {
      std::fprintf(stderr, "zebranium-contactsheet: %s is not a 320x200 title picture\n",
                   path.c_str());
      return 1;
    }
    pictures.push_back(image);
  }
  Sheet sheet;
  for (int n = 0; n < 5; ++n)
    sheet.panel(n < 4 ? n : 4, pictures[static_cast<size_t>(n)],
                pictures[static_cast<size_t>(n)].palette);
  sheet.panel(5, pictures[4], tintedPalette(pictures[4].palette));
  sheet.panel(6, pictures[5], pictures[5].palette, 2);
  sheet.panel(7, pictures[6], pictures[6].palette);
  std::string error;
  if (!writePng(argv[2], sheet.width, sheet.height, sheet.rgb.data(), error)) {
    std::fprintf(stderr, "zebranium-contactsheet: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  return runTool("zebranium-contactsheet", argc, argv, makeSheet);
}
