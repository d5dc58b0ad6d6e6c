// SPDX-License-Identifier: GPL-2.0-or-later
// Title pictures 5 and 6 made together, as stage 2 and the scene use them:
// picture 5 is the backdrop (shown, then tinted green from entry 100 on),
// picture 6 the sheet the show cuts its three sprites from. The two share
// one palette, split as the show needs it:
//   0        black: the sprites' see-through colour, the backdrop's bars and
//            what the scene shows where no face is
//   2..7     the scene's face shades
//   8..99    the sprites' colours, which the tint leaves alone, so each
//            sprite looks the same before the tint (the scroll) and after it
//            (the big sprite, the scene's stamps)
//   100..255 the backdrop's colours, which the tint turns green
// Picture 6 carries that palette tinted, as stage 2 leaves it on the DAC:
// the scene's closing fade starts from it.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "intro/sprite_cells.h"
#include "tools/common/indexed_image.h"
#include "tools/picture/picture_convert.h"
#include "tools/picture/picture_framing.h"
#include "tools/picture/picture_input.h"

constexpr int SPRITE_FIRST_ENTRY = 8;
constexpr int SPRITE_LAST_ENTRY = 99;
constexpr int BACKDROP_FIRST_ENTRY = 100;
constexpr int BACKDROP_LAST_ENTRY = 255;

// The three places of picture 6 the show cuts from, in the order the tool
// takes them.
struct SpriteSpot {
  const char* name;   // "the big sprite"
  const char* option; // the option that fills it: "--big"
  const char* shown;  // where the show puts it
  SpriteCut cut;
};
constexpr std::array<SpriteSpot, 3> SPRITE_SPOTS = {{
    {"the big sprite", "--big", "at the end of stage 2, 9 times enlarged", BIG_SPRITE_CUT},
    {"the scrolling sprite", "--scroll", "across the backdrop, 5 times enlarged",
     SCROLL_SPRITE_CUT},
    {"the scene's stamp", "--stamp", "at the scene's first two marks, 5 times enlarged",
     SCENE_SPRITE_CUT},
}};

// Where one sprite comes from: a whole picture, or one cell of a sheet.
struct SpriteSource {
  std::string path; // empty: the spot stays empty
  bool fromSheet = false;
  int cell = 0; // counted from 0, left to right, then top to bottom
  int cellWidth = 0;
  int cellHeight = 0;
};

struct StageOptions {
  Framing backdropFraming = Framing::Fit;
  bool dither = false; // the backdrop's colours; sprites are never dithered
  bool sharp = false;  // sprites scaled by their nearest pixels (pixel art)
  // Sprite pixels of this colour are see-through, for sheets without alpha;
  // those off it by at most clearTolerance in each component too (a JPEG's).
  std::optional<std::array<uint8_t, 3>> clearColour;
  int clearTolerance = 0;
  std::array<Rgb, 6> shades{}; // entries 2..7
};

struct SpriteReport {
  std::string source; // "sprites.png cell 2 (16x16 at 32,0)"
  int width = 0;      // of the source picture or cell
  int height = 0;
  bool empty = true;               // no pixel of the spot is more than half opaque
  bool opaque = true;              // no pixel of the source (cell) is less than half opaque
  std::array<uint8_t, 3> corner{}; // the source's top left pixel
  int sheetWidth = 0;              // of a sheet
  int sheetHeight = 0;
};

struct StageReport {
  SourcePicture backdrop;
  PictureReport backdropReport;
  std::array<SpriteReport, 3> sprites;
  int spriteColours = 0;
  double spriteMeanError = 0;
  std::vector<std::string> warnings; // one per empty spot, sheet cut short or solid sprite
};

struct StagePictures {
  IndexedImage backdrop; // title5.dat
  IndexedImage sheet;    // title6.dat
};

// False with "PATH: reason" when a picture cannot be read or a cell lies
// outside its sheet.
bool makeStagePictures(const std::string& backdropPath, const std::array<SpriteSource, 3>& sprites,
                       const StageOptions& options, StagePictures& out, StageReport& report,
                       std::string& error);
