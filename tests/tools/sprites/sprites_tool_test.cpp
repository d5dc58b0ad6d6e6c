// SPDX-License-Identifier: GPL-2.0-or-later
// zebranium-sprites: pictures 5 and 6 made together, the sprites where the
// show cuts them and in colours the tint leaves alone, as the show's own
// stages put them on the screen.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "display/screen.h"
#include "display/title_pictures.h"
#include "geometry/trig_tables.h"
#include "intro/intro_stages.h"
#include "intro/palette_tint.h"
#include "intro/sprite_cells.h"
#include "platform/pc/pc.h"
#include "player/scene_stage.h"
#include "support/generated_assets.h"
#include "support/program_faults.h"
#include "support/test_machine.h"
#include "support/test_pictures.h"
#include "tools/common/pcx_file.h"
#include "tools/common/scene_shades.h"
#include "tools/common/tinted_palette.h"

namespace {

using Colour = std::array<uint8_t, 3>;

// A sprite drawing of 40x40 pixels: a see-through frame 8 pixels wide around
// four squares of flat colour (top left, top right, bottom left, bottom
// right), meeting at (20, 20).
struct SpriteArt {
  std::array<Colour, 4> quadrants;
};

constexpr int ART_SIDE = 40;
constexpr int ART_FRAME = 8;

const SpriteArt BIG_ART{
    {Colour{255, 0, 0}, Colour{0, 255, 0}, Colour{0, 0, 255}, Colour{255, 255, 255}}};
const SpriteArt SCROLL_ART{
    {Colour{255, 255, 0}, Colour{0, 255, 255}, Colour{255, 0, 255}, Colour{255, 129, 0}}};
const SpriteArt STAMP_ART{
    {Colour{129, 0, 0}, Colour{0, 129, 0}, Colour{0, 0, 129}, Colour{129, 129, 129}}};

void paintArt(RgbaPicture& picture, int left, const SpriteArt& art) {
  for (int y = 0; y < ART_SIDE; ++y)
    for (int x = 0; x < ART_SIDE; ++x) {
      uint8_t* p = picture.at(left + x, y);
      const bool inside =
          x >= ART_FRAME && x < ART_SIDE - ART_FRAME && y >= ART_FRAME && y < ART_SIDE - ART_FRAME;
      const Colour& c = art.quadrants[static_cast<size_t>((y >= 20) * 2 + (x >= 20))];
      p[0] = c[0];
      p[1] = c[1];
      p[2] = c[2];
      p[3] = inside ? 255 : 0;
    }
}

RgbaPicture artPicture(const SpriteArt& art) {
  RgbaPicture p{ART_SIDE, ART_SIDE,
                std::vector<uint8_t>(static_cast<size_t>(ART_SIDE * ART_SIDE) * 4, 0)};
  paintArt(p, 0, art);
  return p;
}

// The three drawings side by side, cells of 40x40.
RgbaPicture artSheet(const std::array<const SpriteArt*, 3>& arts) {
  RgbaPicture p{3 * ART_SIDE, ART_SIDE,
                std::vector<uint8_t>(static_cast<size_t>(3 * ART_SIDE * ART_SIDE) * 4, 0)};
  for (int i = 0; i < 3; ++i)
    if (arts[static_cast<size_t>(i)])
      paintArt(p, i * ART_SIDE, *arts[static_cast<size_t>(i)]);
  return p;
}

// What pixel (u, v) of a sprite's square shows of its drawing, fitted into
// the square for a 4:3 screen (the drawing is square, the show's pixels are
// 1.2 times as tall as wide): a quadrant 0..3, SEE_THROUGH, or UNSURE near
// an edge, where the scaling mixes its neighbours.
constexpr int SEE_THROUGH = -1;
constexpr int UNSURE = -2;
int drawingAt(int u, int v, int side) {
  const double spanY = side / 1.2;
  const double startY = (side - spanY) / 2;
  const double sx = (u + 0.5) * ART_SIDE / side;
  const double sy = (v + 0.5 - startY) * ART_SIDE / spanY;
  const double margin = 2.5; // more than the filter's reach
  for (double edge : {double{ART_FRAME}, double{ART_SIDE - ART_FRAME}})
    if (std::fabs(sx - edge) < margin || std::fabs(sy - edge) < margin)
      return UNSURE;
  const bool inside =
      sx > ART_FRAME && sx < ART_SIDE - ART_FRAME && sy > ART_FRAME && sy < ART_SIDE - ART_FRAME;
  if (!inside)
    return SEE_THROUGH;
  if (std::fabs(sx - 20) < margin || std::fabs(sy - 20) < margin)
    return UNSURE;
  return (sy >= 20) * 2 + (sx >= 20);
}

int shown(uint8_t level) {
  return (level << 2) | (level >> 4);
}

uint8_t screenAt(int x, int y) {
  return machineVideoMemory()[y * 320 + x];
}

// The sprite as the screen shows it at (left, top), enlarged as the show
// enlarges it, in the colours the DAC holds now: each pixel of a quadrant
// within a step of the DAC of its colour and in the sprites' entries; each
// see-through pixel what `behind` says the screen holds there. Returns the
// pixels of colour checked (those well inside a quadrant: about a third of
// the drawing's squares, the rest lying near an edge).
int expectSpriteOnScreen(const SpriteArt& art, const SpriteCut& cut, int left, int top,
                         const std::function<bool(int x, int y, uint8_t index)>& behind) {
  const uint8_t* dac = machineDac();
  int checked = 0;
  const int size = cut.side * cut.scale;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size && left + x < 320; ++x) {
      const int what = drawingAt(x / cut.scale, y / cut.scale, cut.side);
      const uint8_t index = screenAt(left + x, top + y);
      const std::string where = "sprite pixel " + std::to_string(x) + "," + std::to_string(y) +
                                " shows entry " + std::to_string(index);
      if (what == SEE_THROUGH && !behind(left + x, top + y, index)) {
        ADD_FAILURE() << where << " where the sprite is see-through";
        return checked;
      }
      if (what < 0)
        continue;
      const Colour& want = art.quadrants[static_cast<size_t>(what)];
      bool near = index >= 8 && index <= 99;
      for (size_t c = 0; c < 3; ++c)
        near = near && std::abs(shown(dac[index * 3 + c]) - want[c]) <= 8;
      if (!near) {
        ADD_FAILURE() << where << " (" << shown(dac[index * 3]) << " " << shown(dac[index * 3 + 1])
                      << " " << shown(dac[index * 3 + 2]) << ") where the drawing is ("
                      << int{want[0]} << " " << int{want[1]} << " " << int{want[2]} << ")";
        return checked;
      }
      ++checked;
    }
  return checked;
}

// A folder holding the show's ten files, and pictures 5 and 6 made by the
// tool from three drawings and a photograph-like JPEG at an odd size.
class MadeStage {
public:
  MadeStage() {
    for (const AssetFile& file : generatedAssets())
      folder.write(file.name, file.bytes);
    writeRgbaPng(inputs.file("big.png"), artPicture(BIG_ART));
    writeRgbaPng(inputs.file("scroll.png"), artPicture(SCROLL_ART));
    writeRgbaPng(inputs.file("stamp.png"), artPicture(STAMP_ART));
    writeJpeg(inputs.file("backdrop.jpg"), photographLikePicture(1001, 667), 90);
    run = runProgramOfBuild("zebranium-sprites",
                            {"--big", inputs.file("big.png"), "--scroll", inputs.file("scroll.png"),
                             "--stamp", inputs.file("stamp.png"), inputs.file("backdrop.jpg"),
                             folder.file("title5.dat"), folder.file("title6.dat")});
  }

  TempFolder folder;
  TempFolder inputs;
  ProgramRun run;
};

void startShowMachine() {
  HeadlessOptions options;
  options.pace = Pace::Native;
  options.inheritEnvironment = false;
  startTestMachine(options);
  enterGraphicsMode();
}

class SpritesInTheShow : public ::testing::Test {
protected:
  void TearDown() override {
    for (int n = 1; n <= TITLE_PICTURE_COUNT; ++n)
      releaseTitlePicture(n);
  }
};

TEST_F(SpritesInTheShow, TheThreeSpritesStandAtTheirSpotsInTheShowsOwnFrames) {
  const MadeStage stage;
  ASSERT_EQ(stage.run.status, 0) << stage.run.err;
  EXPECT_EQ(stage.run.err, "");
  const ChangeFolder inside(stage.folder.path());
  buildTrigTables(1);

  // Stage 2 stopped by Escape after its 31st scroll frame: the sprite at
  // x = 124, over picture 5 in palette 5.
  startShowMachine();
  ASSERT_EQ(preloadTitlePictures(), 0);
  showPicture(titlePictures[5]->pixels);
  uploadPalette(*titlePalettes[5]);
  const double start = static_cast<double>(clockNowUs()) / 1e6;
  headlessScheduleKey(keyAt(SCAN_ESCAPE, start + 0.5 + 0.005 * 30 + 0.002, 60.0));
  ASSERT_EQ(runSpriteSequence(), 1);
  const uint8_t* backdrop = titlePictures[5]->pixels;
  const int scrolled =
      expectSpriteOnScreen(SCROLL_ART, SCROLL_SPRITE_CUT, 124, 50,
                           [&](int x, int y, uint8_t i) { return i == backdrop[y * 320 + x]; });
  EXPECT_GT(scrolled, 1000);

  // The whole stage: the big sprite at (30, 10) over what the explosion
  // left, in palette 5 tinted.
  for (int n = 1; n <= TITLE_PICTURE_COUNT; ++n)
    releaseTitlePicture(n);
  startShowMachine();
  ASSERT_EQ(preloadTitlePictures(), 0);
  showPicture(titlePictures[5]->pixels);
  uploadPalette(*titlePalettes[5]);
  ASSERT_EQ(runSpriteSequence(), 0);
  auto noSpriteColour = [](int, int, uint8_t i) { return i < 8 || i > 99; };
  EXPECT_GT(expectSpriteOnScreen(BIG_ART, BIG_SPRITE_CUT, 30, 10, noSpriteColour), 3000);

  // The scene, with the DAC as stage 2 left it: the first mark stamps the
  // scene's sprite at (70, 50) over the frame, whose faces are colours 2..7.
  stage.folder.write("keys.dat", std::string("q"));
  const double sceneStart = static_cast<double>(clockNowUs()) / 1e6;
  headlessScheduleKey(keyAt(SCAN_ESCAPE, sceneStart + 0.06 + 0.3, 5.0));
  ASSERT_EQ(runScene(), 1);
  EXPECT_GT(expectSpriteOnScreen(STAMP_ART, SCENE_SPRITE_CUT, 70, 50, noSpriteColour), 1000);
}

struct Decoded {
  IndexedImage image;
  explicit Decoded(const std::string& path) {
    EXPECT_TRUE(decodePcx(readFileBytes(path), image)) << path;
  }
};

// One palette for both, split as the show needs it: black see-through entry
// 0 (also the backdrop's bars), the scene's shades, the sprites below the
// tint, the backdrop in it; picture 6 carries it tinted. A sheet of cells,
// plain or interlaced, gives the same two files as three pictures.
TEST(SpritesTool, ThePaletteIsSplitAsTheShowNeedsIt) {
  const MadeStage stage;
  ASSERT_EQ(stage.run.status, 0) << stage.run.err;
  EXPECT_NE(stage.run.out.find("title5.dat: JPEG 1001x667, fit at 0,11 320x178"), std::string::npos)
      << stage.run.out;
  EXPECT_NE(stage.run.out.find("bars black in entry 0 (never tinted)"), std::string::npos);
  const Decoded five(stage.folder.file("title5.dat"));
  const Decoded six(stage.folder.file("title6.dat"));
  const auto& palette = five.image.palette;
  EXPECT_EQ(palette[0], (Rgb{0, 0, 0}));
  for (int i = 0; i < SCENE_SHADE_COUNT; ++i)
    EXPECT_EQ(palette[static_cast<size_t>(SCENE_SHADE_FIRST + i)],
              SHOW_SCENE_SHADES[static_cast<size_t>(i)]);
  EXPECT_EQ(six.image.palette, tintedPalette(palette));
  // Bars above row 11 and from row 189 on, entry 0; the picture in 100-255.
  std::set<uint8_t> backdropEntries;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const uint8_t p = five.image.at(x, y);
      if (y < 11 || y >= 189)
        ASSERT_EQ(p, 0) << x << "," << y;
      else
        ASSERT_GE(p, TINT_FIRST_ENTRY) << x << "," << y;
      backdropEntries.insert(p);
    }
  EXPECT_GT(backdropEntries.size(), 150u);
  // The tint leaves the bars black.
  EXPECT_EQ(tintedPalette(palette)[0], (Rgb{0, 0, 0}));
  // Sprites only in their three squares of row 0 on, in entries 8-99.
  int drawn = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const uint8_t p = six.image.at(x, y);
      if (p == 0)
        continue;
      ++drawn;
      bool inSquare = false;
      for (const SpriteCut& cut : {BIG_SPRITE_CUT, SCROLL_SPRITE_CUT, SCENE_SPRITE_CUT})
        inSquare = inSquare || (x >= cut.column && x < cut.column + cut.side && y < cut.side);
      ASSERT_TRUE(inSquare) << x << "," << y;
      ASSERT_GE(p, 8);
      ASSERT_LE(p, 99);
    }
  EXPECT_GT(drawn, 3 * 12 * 12);

  for (const bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced ? "interlaced sheet" : "plain sheet");
    TempFolder out;
    writeRgbaPng(out.file("sheet.png"), artSheet({&BIG_ART, &SCROLL_ART, &STAMP_ART}), interlaced);
    const ProgramRun run =
        runProgramOfBuild("zebranium-sprites", {"--sheet", out.file("sheet.png"), "--cell", "40x40",
                                                stage.inputs.file("backdrop.jpg"),
                                                out.file("title5.dat"), out.file("title6.dat")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("the scene's stamp: 22x22 at column 105, shown at the scene's first "
                           "two marks, 5 times enlarged: sheet.png cell 2 (40x40 at 80,0)"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(readFileBytes(out.file("title6.dat")),
              readFileBytes(stage.folder.file("title6.dat")));
    EXPECT_EQ(readFileBytes(out.file("title5.dat")),
              readFileBytes(stage.folder.file("title5.dat")));
  }

  // --shades takes entries 2-7 of another title file, here the first
  // picture's, which has its own colours there.
  TempFolder out;
  const ProgramRun run = runProgramOfBuild(
      "zebranium-sprites",
      {"--shades", generatedFolder() + "/title1.dat", "--big", stage.inputs.file("big.png"),
       stage.inputs.file("backdrop.jpg"), out.file("5.dat"), out.file("6.dat")});
  ASSERT_EQ(run.status, 0) << run.err;
  IndexedImage one;
  ASSERT_TRUE(decodePcx(generatedFile("title1.dat"), one));
  const Decoded withShades(out.file("5.dat"));
  for (int i = SCENE_SHADE_FIRST; i < SCENE_SHADE_FIRST + SCENE_SHADE_COUNT; ++i)
    EXPECT_EQ(withShades.image.palette[static_cast<size_t>(i)],
              one.palette[static_cast<size_t>(i)]);
  EXPECT_NE(one.palette[SCENE_SHADE_FIRST], SHOW_SCENE_SHADES[0]);
}

TEST(SpritesTool, AnEmptySpotIsWarnedOf) {
  TempFolder in;
  writeJpeg(in.file("backdrop.jpg"), photographLikePicture(96, 64), 90);
  writeRgbaPng(in.file("big.png"), artPicture(BIG_ART));
  writeRgbaPng(in.file("sheet.png"), artSheet({&BIG_ART, &SCROLL_ART, nullptr}));
  const std::string warning = "zebranium-sprites: warning: ";
  const std::string scrollEmpty =
      warning +
      "the scrolling sprite (22x22 at column 43 of picture 6, shown across the backdrop, 5 times "
      "enlarged) is empty: ";
  const std::string stampEmpty =
      warning +
      "the scene's stamp (22x22 at column 105 of picture 6, shown at the scene's first two "
      "marks, 5 times enlarged) is empty: ";
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> warnings;
    std::vector<int> emptySpots; // columns
  };
  const Case cases[] = {
      {{"--big", in.file("big.png")},
       {scrollEmpty + "no picture was given for it; give --scroll FILE or a sheet cell with a "
                      "drawing in it\n",
        stampEmpty + "no picture was given for it; give --stamp FILE or a sheet cell with a "
                     "drawing in it\n"},
       {43, 105}},
      {{"--sheet", in.file("sheet.png"), "--cell", "40x40"},
       {stampEmpty + "sheet.png cell 2 (40x40 at 80,0) has no pixel more than half opaque; give "
                     "--stamp FILE or a sheet cell with a drawing in it\n"},
       {105}},
      {{"--sheet", in.file("sheet.png"), "--cell", "40x40", "--cells", "1,0,1"}, {}, {}},
  };
  for (const Case& k : cases) {
    TempFolder out;
    std::vector<std::string> args = k.args;
    for (const std::string& a : {in.file("backdrop.jpg"), out.file("5.dat"), out.file("6.dat")})
      args.push_back(a);
    SCOPED_TRACE(args[1]);
    const ProgramRun run = runProgramOfBuild("zebranium-sprites", args);
    ASSERT_EQ(run.status, 0) << run.err;
    std::string warnings;
    for (const std::string& w : k.warnings)
      warnings += w;
    EXPECT_EQ(run.err, warnings);
    const Decoded six(out.file("6.dat"));
    for (const SpriteCut& cut : {BIG_SPRITE_CUT, SCROLL_SPRITE_CUT, SCENE_SPRITE_CUT}) {
      int drawn = 0;
      for (int y = 0; y < cut.side; ++y)
        for (int x = 0; x < cut.side; ++x)
          drawn += six.image.at(cut.column + x, y) != 0;
      const bool empty =
          std::find(k.emptySpots.begin(), k.emptySpots.end(), cut.column) != k.emptySpots.end();
      EXPECT_EQ(drawn == 0, empty) << "column " << cut.column;
    }
  }
}

// Pixel art on a sheet without alpha: --clear makes its background colour
// see-through, --sharp keeps its two colours instead of blending them.
TEST(SpritesTool, ClearAndSharpKeepPixelArtAsItIs) {
  TempFolder in;
  writeJpeg(in.file("backdrop.jpg"), photographLikePicture(96, 64), 90);
  RgbaPicture sheet{33, 11, std::vector<uint8_t>(33 * 11 * 4, 255)};
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 33; ++x) {
      uint8_t* p = sheet.at(x, y);
      const bool border = x % 11 == 0 || x % 11 == 10 || y == 0 || y == 10;
      const bool dark = (x + y) % 2 == 0;
      p[0] = border ? 255 : dark ? 20 : 240;
      p[1] = border ? 0 : dark ? 40 : 200;
      p[2] = border ? 255 : dark ? 20 : 60;
    }
  writeRgbaPng(in.file("sheet.png"), sheet);
  struct Case {
    std::vector<std::string> options;
    bool fewColours;
  };
  for (const Case& k :
       {Case{{"--clear", "FF00ff", "--sharp"}, true}, Case{{"--clear", "ff00ff"}, false}}) {
    SCOPED_TRACE(k.options.size());
    TempFolder out;
    std::vector<std::string> args = k.options;
    for (const std::string& a :
         {std::string("--sheet"), in.file("sheet.png"), std::string("--cell"), std::string("11x11"),
          in.file("backdrop.jpg"), out.file("5.dat"), out.file("6.dat")})
      args.push_back(a);
    const ProgramRun run = runProgramOfBuild("zebranium-sprites", args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const Decoded six(out.file("6.dat"));
    std::set<uint8_t> colours;
    int clear = 0;
    // The scrolling sprite's square: 11 pixels fitted into 22 columns and
    // 18 rows; the magenta border see-through.
    for (int y = 0; y < 22; ++y)
      for (int x = 0; x < 22; ++x) {
        const uint8_t p = six.image.at(43 + x, y);
        clear += p == 0;
        if (p != 0)
          colours.insert(p);
        const Rgb c = six.image.palette[p];
        EXPECT_FALSE(p != 0 && c.r > 50 && c.g < 10 && c.b > 50) << "magenta at " << x << "," << y;
      }
    EXPECT_GT(clear, 22 * 4);
    if (k.fewColours)
      EXPECT_EQ(colours.size(), 2u);
    else
      EXPECT_GT(colours.size(), 2u);
  }
}

// A JPEG sheet's background is magenta only near enough: --clear with a
// tolerance takes it all, one exact colour leaves speckles; a sheet with
// nothing see-through and no --clear, and a cell size that does not tile
// the sheet, are warned of.
TEST(SpritesTool, ClearWithAToleranceAndTheSheetsFaultsWarnedOf) {
  TempFolder in;
  writeJpeg(in.file("backdrop.jpg"), photographLikePicture(96, 64), 90);
  // Three cells of 22x22 on magenta, a green disc in each, as a JPEG.
  RgbaPicture sheet{66, 22, std::vector<uint8_t>(66 * 22 * 4, 255)};
  for (int y = 0; y < 22; ++y)
    for (int x = 0; x < 66; ++x) {
      const int dx = x % 22 - 11, dy = y - 11;
      const bool disc = dx * dx + dy * dy < 36;
      uint8_t* p = sheet.at(x, y);
      p[0] = disc ? 30 : 255;
      p[1] = disc ? 200 : 0;
      p[2] = disc ? 40 : 255;
    }
  writeJpeg(in.file("sheet.jpg"), sheet, 75);
  auto run = [&](const std::vector<std::string>& options, const std::string& cell) {
    TempFolder out;
    std::vector<std::string> args = options;
    for (const std::string& a :
         {std::string("--sheet"), in.file("sheet.jpg"), std::string("--cell"), cell,
          in.file("backdrop.jpg"), out.file("5.dat"), out.file("6.dat")})
      args.push_back(a);
    const ProgramRun r = runProgramOfBuild("zebranium-sprites", args);
    EXPECT_EQ(r.status, 0) << r.err;
    // Pixels of the background left in the stamp's square (6-bit colours).
    const Decoded six(out.file("6.dat"));
    int speckles = 0;
    for (int y = 0; y < 22; ++y)
      for (int x = 0; x < 22; ++x) {
        const uint8_t p = six.image.at(SCENE_SPRITE_CUT.column + x, y);
        const Rgb c = six.image.palette[p];
        speckles += p != 0 && c.r > 45 && c.b > 45 && c.g < 12 ? 1 : 0;
      }
    return std::pair{r, speckles};
  };
  const auto [exact, left] = run({"--clear", "ff00ff"}, "22x22");
  EXPECT_GT(left, 0) << "one exact colour takes all of a JPEG's background";
  const auto [near, none] = run({"--clear", "ff00ff:60"}, "22x22");
  EXPECT_EQ(none, 0);
  EXPECT_EQ(near.err, "");

  const auto [solid, unused] = run({}, "22x22");
  EXPECT_NE(solid.err.find("the scene's stamp (sheet.jpg cell 2 (22x22 at 44,0)) has no "
                           "see-through pixel: it shows as a solid box; a sheet without alpha "
                           "needs --clear RRGGBB[:TOLERANCE] with its background colour (its top "
                           "left pixel is "),
            std::string::npos)
      << solid.err;
  const auto [untiled, unused2] = run({"--clear", "ff00ff:60"}, "20x20");
  EXPECT_NE(untiled.err.find("sheet.jpg (66x22) is no whole number of 20x20 cells: 6 columns "
                             "and 2 rows are left over at its right and bottom; check --cell "
                             "against the sheet"),
            std::string::npos)
      << untiled.err;
}

TEST(SpritesTool, RefusesWhatItCannotMeet) {
  TempFolder in;
  writeRgbaPng(in.file("sheet.png"), artSheet({&BIG_ART, &SCROLL_ART, &STAMP_ART}));
  writeJpeg(in.file("backdrop.jpg"), photographLikePicture(96, 64), 90);
  const std::string sheet = in.file("sheet.png");
  const std::string backdrop = in.file("backdrop.jpg");
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const Case cases[] = {
      {{"--sheet", sheet}, "--sheet needs the size of its cells: --cell WxH, such as --cell 16x16"},
      {{"--cell", "16x16"},
       "--cell says where the sprites lie on a sheet: give the sheet with --sheet FILE"},
      {{"--sheet", sheet, "--cell", "16"},
       "--cell takes a width and a height like 16x16, not \"16\""},
      {{"--sheet", sheet, "--cell", "0x16"},
       "--cell takes a width and a height like 16x16, not \"0x16\""},
      {{"--sheet", sheet, "--cell", "40x40", "--cells", "0,1"},
       "--cells takes three cell numbers like 0,1,2 (the big, the scrolling and the stamp "
       "sprite), not \"0,1\""},
      {{"--sheet", sheet, "--cell", "40x40", "--cells", "0,1,3"},
       sheet + ": cell 3 of 40x40 lies outside the 120x40 sheet, which holds 3 whole cells (0 to "
               "2); give --cells with numbers below that, or another --cell size"},
      {{"--sheet", sheet, "--cell", "50x50"},
       sheet + ": the 120x40 sheet holds no whole cell of 50x50; give a --cell size that fits it"},
      {{"--clear", "magenta"},
       "--clear takes a colour as six hexadecimal digits like ff00ff, and a tolerance of 0 to "
       "255 after a colon if it is to take near colours too (ff00ff:40), not \"magenta\""},
      {{"--clear", "ff00ff:256"}, "(ff00ff:40), not \"ff00ff:256\""},
      {{"--clear", "ff00ff:"}, "(ff00ff:40), not \"ff00ff:\""},
      {{"--shades", sheet},
       sheet + ": a PNG picture, not a title picture (a 256-colour PCX file); --shades takes a "
               "title file such as the show's title5.dat"},
      {{"--stamp", std::string(ZEBRANIUM_SOURCE_DIR) + "/tests/fixtures/picture/refused/a-gif.png"},
       "a-gif.png: a GIF picture, not a PNG or JPEG picture"},
      // Fitted into its square, once an empty sprite.
      {{"--big",
        std::string(ZEBRANIUM_SOURCE_DIR) + "/tests/fixtures/picture/refused/wide-16384x1.png"},
       "wide-16384x1.png: a 16384x1 picture frames to 20x0 pixels, less than one pixel high in its "
       "20x20 square; crop it"},
      {{"--fit", "--fill"}, "only one of --fit, --fill and --stretch can be given"},
      {{"--wings"}, "unknown option --wings"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.args[0]);
    TempFolder out;
    std::vector<std::string> args = k.args;
    for (const std::string& a : {backdrop, out.file("5.dat"), out.file("6.dat")})
      args.push_back(a);
    const ProgramRun run = runProgramOfBuild("zebranium-sprites", args);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(k.says), std::string::npos) << run.err;
    EXPECT_TRUE(std::filesystem::is_empty(out.path()));
  }
  TempFolder out;
  const ProgramRun same = runProgramOfBuild(
      "zebranium-sprites", {backdrop, out.file("title.dat"), out.file("title.dat")});
  EXPECT_EQ(same.status, 2);
  EXPECT_NE(same.err.find("pictures 5 and 6 go to two files, not both to"), std::string::npos)
      << same.err;
  const ProgramRun two = runProgramOfBuild("zebranium-sprites", {backdrop, out.file("5.dat")});
  EXPECT_EQ(two.status, 2);
  EXPECT_NE(two.err.find("a backdrop picture and the two title files to write"), std::string::npos)
      << two.err;
}

// The two files are written whole before either replaces its target: when
// picture 6 cannot be written, picture 5 stays as it was too.
TEST(SpritesTool, WhenEitherOutputCannotBeWrittenBothStayAsTheyWere) {
  TempFolder in;
  writeJpeg(in.file("backdrop.jpg"), photographLikePicture(96, 64), 90);
  TempFolder out;
  out.write("title5.dat", std::string("old picture 5\n"));
  const std::string missing = out.file("no/such/folder/title6.dat");
  const ProgramRun run = runProgramOfBuild(
      "zebranium-sprites", {in.file("backdrop.jpg"), out.file("title5.dat"), missing});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(missing + ": "), std::string::npos) << run.err;
  EXPECT_EQ(readFileText(out.file("title5.dat")), "old picture 5\n");
  EXPECT_EQ(folderNames(out.path()), std::vector<std::string>{"title5.dat"});
}

} // namespace
