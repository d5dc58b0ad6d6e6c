// SPDX-License-Identifier: GPL-2.0-or-later
// zebranium-contactsheet [--as-shown] DATA_FOLDER OUT.png: the seven title
// pictures on one sheet. By default each in its own palette, with picture 5
// beside its green-tinted self and the sprite corner of picture 6 enlarged
// over a checkerboard. With --as-shown each as the show puts it on the
// screen: picture 6 is never shown in its own palette, but its three sprites
// are, cut and enlarged as the show cuts them, in palette 5 (the scroll) and
// in palette 5 tinted (the big sprite, the scene's stamps).
#include <cstdio>
#include <string>
#include <vector>

#include "display/title_pictures.h"
#include "intro/sprite_cells.h"
#include "platform/files/png_files.h"
#include "tools/common/pcx_file.h"
#include "tools/common/tinted_palette.h"
#include "tools/common/tool_main.h"
#include "tools/common/whole_file.h"

namespace {

constexpr int PANEL_W = 320;
constexpr int PANEL_H = 200;
constexpr int GAP = 4;

const char* const USAGE =
    "usage: zebranium-contactsheet [--as-shown] DATA_FOLDER OUT.png\n"
    "       zebranium-contactsheet --help | --version\n"
    "  the seven title pictures of DATA_FOLDER on one sheet: each in its own\n"
    "  palette, picture 5 beside its tinted self, the sprite corner of picture 6\n"
    "  enlarged over a checkerboard\n"
    "  --as-shown  each as the show shows it: pictures 1 to 5 as stage 1 fades\n"
    "              them in; picture 5 with the scrolling sprite over it (palette 5);\n"
    "              picture 5 tinted; the big sprite over the emptied screen and the\n"
    "              scene's two stamps over its six shades (palette 5 tinted);\n"
    "              picture 7\n";

using Colours = std::array<Rgb, 256>;

struct Sheet {
  Sheet(int across, int down)
      : columns(across), width(across * PANEL_W + (across + 1) * GAP),
        height(down * PANEL_H + (down + 1) * GAP),
        rgb(static_cast<size_t>(width * height * 3), 24) {}

  int columns;
  int width;
  int height;
  std::vector<uint8_t> rgb;

  void put(int x, int y, const Rgb& c) {
    const size_t at = static_cast<size_t>((y * width + x) * 3);
    // DAC components are six bits; spread them over eight as the VGA shows them.
    rgb[at] = static_cast<uint8_t>((c.r << 2) | (c.r >> 4));
    rgb[at + 1] = static_cast<uint8_t>((c.g << 2) | (c.g >> 4));
    rgb[at + 2] = static_cast<uint8_t>((c.b << 2) | (c.b >> 4));
  }

  // zoom > 1 shows the top-left corner enlarged, colour 0 as a checkerboard.
  void panel(int slot, const IndexedImage& image, const Colours& palette, int zoom = 1) {
    const int left = GAP + (slot % columns) * (PANEL_W + GAP);
    const int top = GAP + (slot / columns) * (PANEL_H + GAP);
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

// A sprite of picture 6 drawn on a screen as the show draws it: the square
// the show cuts, each pixel enlarged to a block, colour 0 left out.
void stampSprite(IndexedImage& screen, const IndexedImage& sheet, const SpriteCut& cut, int x,
                 int y) {
  const int size = cut.side * cut.scale;
  for (int row = 0; row < size; ++row)
    for (int column = 0; column < size; ++column) {
      const uint8_t index = sheet.at(cut.column + column / cut.scale, row / cut.scale);
      if (index != 0)
        screen.set(x + column, y + row, index);
    }
}

IndexedImage blankScreen() {
  IndexedImage screen;
  screen.pixels.assign(screen.pixels.size(), 0);
  return screen;
}

void ownPalettes(Sheet& sheet, const std::vector<IndexedImage>& pictures) {
  for (int n = 0; n < 5; ++n)
    sheet.panel(n < 4 ? n : 4, pictures[static_cast<size_t>(n)],
                pictures[static_cast<size_t>(n)].palette);
  sheet.panel(5, pictures[4], tintedPalette(pictures[4].palette));
  sheet.panel(6, pictures[5], pictures[5].palette, 2);
  sheet.panel(7, pictures[6], pictures[6].palette);
}

void asShown(Sheet& sheet, const std::vector<IndexedImage>& pictures) {
  for (int n = 0; n < 5; ++n)
    sheet.panel(n, pictures[static_cast<size_t>(n)], pictures[static_cast<size_t>(n)].palette);
  const IndexedImage& backdrop = pictures[4];
  const IndexedImage& sprites = pictures[5];
  const Colours tinted = tintedPalette(backdrop.palette);

  // Halfway through the scroll, before the tint.
  IndexedImage scroll = backdrop;
  stampSprite(scroll, sprites, SCROLL_SPRITE_CUT, 148, 50);
  sheet.panel(5, scroll, backdrop.palette);
  sheet.panel(6, backdrop, tinted);

  // The explosion leaves colour 0 around the big sprite.
  IndexedImage big = blankScreen();
  stampSprite(big, sprites, BIG_SPRITE_CUT, 30, 10);
  sheet.panel(7, big, tinted);

  // The scene draws its faces in colours 2 to 7; after the second mark both
  // stamps stand over the frame.
  IndexedImage scene = blankScreen();
  for (int y = 0; y < PANEL_H; ++y)
    for (int x = 0; x < PANEL_W; ++x)
      scene.set(x, y, static_cast<uint8_t>(2 + x * 6 / PANEL_W));
  stampSprite(scene, sprites, SCENE_SPRITE_CUT, 70, 50);
  stampSprite(scene, sprites, SCENE_SPRITE_CUT, 100, 50);
  sheet.panel(8, scene, tinted);
  sheet.panel(9, pictures[6], pictures[6].palette);
}

int makeSheet(int argc, char** argv) {
  std::vector<std::string> files;
  bool shown = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--as-shown") {
      shown = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      toolSay("unknown option " + arg);
      std::fputs(USAGE, stderr);
      return 2;
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 2) {
    std::fputs(USAGE, stderr);
    return 2;
  }
  std::vector<IndexedImage> pictures;
  for (int n = 1; n <= TITLE_PICTURE_COUNT; ++n) {
    const std::string path = files[0] + "/title" + std::to_string(n) + ".dat";
    std::vector<uint8_t> bytes;
    std::string error;
    if (!readWholeFile(path, TITLE_FILE_LIMIT, bytes, error)) {
      return toolFail(error, 1);
    }
    IndexedImage image;
    const std::string fault = titleFileFault(bytes);
    if (!fault.empty() || !decodePcx(bytes, image) || image.width != 320 || image.height != 200) {
      return toolFail(path + ": " + (fault.empty() ? "not a 320x200 title picture" : fault), 1);
    }
    pictures.push_back(image);
  }
  Sheet sheet(shown ? 5 : 4, 2);
  if (shown)
    asShown(sheet, pictures);
  else
    ownPalettes(sheet, pictures);
  std::string error;
  if (!writePng(files[1], sheet.width, sheet.height, sheet.rgb.data(), error)) {
    return toolFail(error, 1);
  }
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  return runTool("zebranium-contactsheet", USAGE, argc, argv, makeSheet);
}
