// SPDX-License-Identifier: GPL-2.0-or-later
// zebranium-sprites [options] BACKDROP OUT5.dat OUT6.dat
//
// Makes title pictures 5 and 6 together from a backdrop picture and three
// sprite pictures (or three cells of one sheet): each sprite scaled into the
// square the show cuts it from, the palette split between the sprites, which
// the green tint leaves alone, and the backdrop, which it tints. Exit status
// 2 when a picture cannot be read or the options cannot be met, 1 when an
// output cannot be written (both then stay as they were).
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/files/safe_file.h"
#include "tools/common/pcx_file.h"
#include "tools/common/scene_shades.h"
#include "tools/common/tool_main.h"
#include "tools/common/whole_file.h"
#include "tools/sprites/stage_pictures.h"

namespace {

// Turns a command line naming a backdrop, up to three sprites and two output files into a pair of
// title pictures sharing one palette. makeSprites first gathers the raw option texts, then checks
// them against each other through the small parsers, because a cell size or cell list has meaning
// only beside a sheet. makeStagePictures builds both pictures and a report in memory, so a bad
// input is refused before an output is opened. writeBoth then replaces the two files as a pair,
// and the summary is printed once that has worked. Arrays of three hold the big, scrolling and
// stamp sprites in that order.
const char* const USAGE =
    "usage: zebranium-sprites [--fit|--fill|--stretch] [--dither] [--sharp]\n"
    "                         [--sheet FILE --cell WxH [--cells B,S,T]]\n"
    "                         [--clear RRGGBB[:TOLERANCE]]\n"
    "                         [--big FILE] [--scroll FILE] [--stamp FILE]\n"
    "                         [--shades FROM.dat] BACKDROP OUT5.dat OUT6.dat\n"
    "  makes picture 5 (BACKDROP, behind stage 2, tinted green) and picture 6 (the\n"
    "  sheet the show cuts its sprites from) together, in one palette: entry 0\n"
    "  see-through and black (the backdrop's bars too), 2-7 the scene's shades,\n"
    "  8-99 the sprites' colours (never tinted), 100-255 the backdrop's\n"
    "  pictures are PNG or JPEG files; each sprite is fitted into its square,\n"
    "  pixels less than half opaque see-through:\n"
    "    big     20x20 at column 0, shown 180x180 at the end of stage 2\n"
    "    scroll  22x22 at column 43, shown 110x110 across the backdrop\n"
    "    stamp   22x22 at column 105, shown 110x110 at the scene's first two marks\n"
    "  --fit|--fill|--stretch  how the backdrop is framed (default --fit)\n"
    "  --dither         dither the backdrop's colours\n"
    "  --sheet FILE     one picture holding the sprites in cells of --cell WxH\n"
    "  --cells B,S,T    the cells of the big, scrolling and stamp sprites, counted\n"
    "                   from 0 left to right, then down (default 0,1,2)\n"
    "  --big, --scroll, --stamp FILE  a picture of its own for that sprite\n"
    "  --clear RRGGBB[:TOLERANCE]  sprite pixels of this colour are see-through, and\n"
    "                   with a tolerance those off it by at most that much in each\n"
    "                   component (0-255; a JPEG sheet needs some)\n"
    "  --sharp          scale the sprites by their nearest pixels (pixel art)\n"
    "  --shades FROM.dat  the scene's shades from another title file's entries\n"
    "                   2-7 (default: the show's own)\n"
    "  --help, --version  the usage, or the name and the version\n";

// The tests before std::stoi keep it from throwing: six digits fit an int, and signs, spaces and
// empty text are refused. Leading zeros count towards the six, so 0000016 fails. A number out of
// range is already stored in value when false comes back, so callers must not use it then.
bool parseNumber(const std::string& text, int& value, int low, int high) {
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  value = std::stoi(text);
  return value >= low && value <= high;
}

bool parseCellSize(const std::string& text, int& width, int& height) {
  const size_t x = text.find('x');
  // Splits at the first x: 16x24 gives 16 and 24. A second x stays in the height's text and fails
  // its digit test, as does a missing number on either side. The lower limit of 1 keeps a zero
  // size out of the later divisions.
  return x != std::string::npos && parseNumber(text.substr(0, x), width, 1, 16384) &&
         parseNumber(text.substr(x + 1), height, 1, 16384);
}

bool parseCells(const std::string& text, std::array<int, 3>& cells) {
  size_t at = 0;
  for (size_t i = 0; i < 3; ++i) {
    const size_t comma = text.find(',', at);
    const bool last = i == 2;
    // The first two numbers must be followed by a comma and the third must not, so this one
    // comparison refuses both 0,1 (no comma at the second number) and 0,1,2,3 (a comma after the
    // third).
    if (last != (comma == std::string::npos))
      return false;
    // 1 << 20 has seven digits, so the six-digit limit in parseNumber stops sooner, at 999999.
    // Whether the sheet has such a cell is found out in placeSprite, when the picture's size is
    // known.
    if (!parseNumber(text.substr(at, last ? std::string::npos : comma - at), cells[i], 0, 1 << 20))
      return false;
    // After the third number comma is npos and this wraps to 0, which does no harm because the
    // loop ends there.
    at = comma + 1;
  }
  return true;
}

// RRGGBB, or RRGGBB:TOLERANCE with a tolerance of 0 to 255.
bool parseColour(const std::string& text, std::array<uint8_t, 3>& colour, int& tolerance) {
  const size_t colon = text.find(':');
  // Without a colon this takes the whole text, since npos as a length means up to the end.
  const std::string hex = text.substr(0, colon);
  if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return false;
  for (size_t c = 0; c < 3; ++c)
    colour[c] = static_cast<uint8_t>(std::stoi(hex.substr(c * 2, 2), nullptr, 16));
  // Set back to 0 so that a later --clear without a tolerance does not inherit that of an earlier
  // one. A colon with nothing after it is refused, because parseNumber takes no empty text.
  tolerance = 0;
  return colon == std::string::npos || parseNumber(text.substr(colon + 1), tolerance, 0, 255);
}

bool readShades(const std::string& path, std::array<Rgb, 6>& shades, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!readWholeFile(path, TITLE_FILE_LIMIT, bytes, error))
    return false;
  // The palette is taken from the bytes only after this check has found no fault in them; shades
  // keeps its earlier values on either failure.
  const std::string fault = titleFileFault(bytes);
  if (!fault.empty()) {
    error = path + ": " + fault + "; --shades takes a title file such as the show's title5.dat";
    return false;
  }
  std::array<Rgb, 256> palette{};
  titlePaletteOf(bytes, palette);
  for (size_t i = 0; i < shades.size(); ++i)
    shades[i] = palette[SCENE_SHADE_FIRST + i];
  return true;
}

// The names match the options without their dashes. Stretch is the fall-through, so a framing
// added later would be printed as stretch until it gets a case here.
const char* framingName(Framing f) {
  return f == Framing::Fit ? "fit" : f == Framing::Fill ? "fill" : "stretch";
}

// Every byte of both outputs is on the disk before either replaces its
// target, so a failure or an interrupt leaves both as they were.
bool writeBoth(const std::string& path5, const std::vector<uint8_t>& bytes5,
               const std::string& path6, const std::vector<uint8_t>& bytes6, std::string& error) {
  // Both files are opened before either is written, so a second path that cannot be opened stops
  // the run early. The chain ends at its first failure, which leaves that step's reason in error
  // and keeps commitTogether from being reached.
  SafeFile five;
  SafeFile six;
  return five.open(path5, error) && six.open(path6, error) &&
         five.write(bytes5.data(), bytes5.size(), error) &&
         six.write(bytes6.data(), bytes6.size(), error) && commitTogether({&five, &six}, error);
}

int makeSprites(int argc, char** argv) {
  StageOptions options;
  options.shades = SHOW_SCENE_SHADES;
  // A source whose path stays empty means that no picture was given for that spot;
  // makeStagePictures then leaves it see-through and warns instead of failing.
  std::array<SpriteSource, 3> sprites{};
  std::array<std::string, 3> own{};
  std::vector<std::string> files;
  std::string sheet;
  std::string cellSize;
  std::string cellList;
  std::string shadesFrom;
  int framings = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--fit" || arg == "--fill" || arg == "--stretch") {
      options.backdropFraming = arg == "--fit"    ? Framing::Fit
                                : arg == "--fill" ? Framing::Fill
                                                  : Framing::Stretch;
      // Counts the options given and not the different ones, so --fit twice is refused as well.
      ++framings;
    } else if (arg == "--dither") {
      options.dither = true;
    } else if (arg == "--sharp") {
      options.sharp = true;
    } else if (arg == "--sheet" || arg == "--cell" || arg == "--cells" || arg == "--clear" ||
               arg == "--big" || arg == "--scroll" || arg == "--stamp" || arg == "--shades") {
      if (i + 1 >= argc)
        return toolFail(arg + " needs a value\n" + USAGE);
      // The next argument is taken as the value whatever it looks like, so --sheet --dither names
      // a sheet called --dither. When an option is repeated, the last value counts.
      const std::string value = argv[++i];
      if (arg == "--sheet") {
        sheet = value;
      } else if (arg == "--cell") {
        cellSize = value;
      } else if (arg == "--cells") {
        cellList = value;
      } else if (arg == "--shades") {
        shadesFrom = value;
      } else if (arg == "--clear") {
        std::array<uint8_t, 3> colour{};
        if (!parseColour(value, colour, options.clearTolerance))
          return toolFail("--clear takes a colour as six hexadecimal digits like ff00ff, and a "
                          "tolerance of 0 to 255 after a colon if it is to take near colours too "
                          "(ff00ff:40), not \"" +
                          value + "\"");
        options.clearColour = colour;
      } else {
        // The index is that of SPRITE_SPOTS, so a change in the order there must be made here too.
        own[arg == "--big" ? 0 : arg == "--scroll" ? 1 : 2] = value;
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      return toolFail("unknown option " + arg + "\n" + USAGE);
    } else {
      // A lone "-" also comes here and is taken as a file name, because an option needs at least
      // one character after its dash.
      files.push_back(arg);
    }
  }
  if (files.size() != 3)
    return toolFail("a backdrop picture and the two title files to write (picture 5, then "
                    "picture 6) are needed\n" +
                    std::string(USAGE));
  if (framings > 1)
    return toolFail("only one of --fit, --fill and --stretch can be given");
  // Both outputs are committed together, so one name for the two would leave a single picture. The
  // names are compared as text.
  if (files[1] == files[2])
    return toolFail("pictures 5 and 6 go to two files, not both to " + files[1]);
  if (sheet.empty() && (!cellSize.empty() || !cellList.empty()))
    return toolFail(std::string(cellSize.empty() ? "--cells" : "--cell") +
                    " says where the sprites lie on a sheet: give the sheet with --sheet FILE");
  std::array<int, 3> cells = {0, 1, 2};
  if (!sheet.empty()) {
    int width = 0;
    int height = 0;
    if (cellSize.empty())
      return toolFail("--sheet needs the size of its cells: --cell WxH, such as --cell 16x16");
    if (!parseCellSize(cellSize, width, height))
      return toolFail("--cell takes a width and a height like 16x16, not \"" + cellSize + "\"");
    if (!cellList.empty() && !parseCells(cellList, cells))
      return toolFail("--cells takes three cell numbers like 0,1,2 (the big, the scrolling and "
                      "the stamp sprite), not \"" +
                      cellList + "\"");
    // Each sprite gets its cell of the same sheet, and so the sheet is read once per sprite that
    // keeps its cell.
    for (size_t s = 0; s < 3; ++s)
      sprites[s] = {sheet, true, cells[s], width, height};
  }
  // Runs after the sheet loop so that a picture of its own replaces a sprite's cell. With --sheet
  // s.png --cell 16x16 --big b.png, cell 0 goes unused, while the scroll and stamp sprites still
  // take cells 1 and 2.
  for (size_t s = 0; s < 3; ++s)
    if (!own[s].empty())
      sprites[s] = {own[s], false, 0, 0, 0};
  std::string error;
  if (!shadesFrom.empty() && !readShades(shadesFrom, options.shades, error))
    return toolFail(error);

  StagePictures pictures;
  StageReport report;
  if (!makeStagePictures(files[0], sprites, options, pictures, report, error))
    return toolFail(error);
  // Said before the outputs are written, so the warnings show even when writing then fails; they
  // do not change the exit status.
  for (const std::string& warning : report.warnings)
    toolSay("warning: " + warning);

  if (!writeBoth(files[1], encodePcx(pictures.backdrop), files[2], encodePcx(pictures.sheet),
                 error)) {
    // Status 1 tells a failed write from the refusals above, which concern the input or the
    // options.
    return toolFail(error, 1);
  }
  const SourcePicture& b = report.backdrop;
  const PictureReport& r = report.backdropReport;
  // The framed area is smaller than the 320x200 picture in at least one direction, so bars fill
  // the rest.
  const bool bars = r.areaWidth < 320 || r.areaHeight < 200;
  // Counts the different entries the backdrop's pixels really use; entry 0, which holds the bars,
  // lies below the first backdrop entry and is left out.
  std::set<uint8_t> tinted;
  for (const uint8_t p : pictures.backdrop.pixels)
    if (p >= BACKDROP_FIRST_ENTRY)
      tinted.insert(p);
  std::printf("%s: %s %dx%d, %s at %d,%d %dx%d, %d colours in entries %d-%d%s%s, mean error "
              "%.2f\n",
              files[1].c_str(), b.format, b.width, b.height,
              r.scaled ? framingName(options.backdropFraming) : "as it stands", r.areaX, r.areaY,
              r.areaWidth, r.areaHeight, static_cast<int>(tinted.size()), BACKDROP_FIRST_ENTRY,
              BACKDROP_LAST_ENTRY, bars ? ", bars black in entry 0 (never tinted)" : "",
              options.dither ? ", dithered" : "", r.meanError);
  std::printf("%s: %d sprite colours in entries %d-%d, mean error %.2f; palette tinted as "
              "stage 2 leaves it\n",
              files[2].c_str(), report.spriteColours, SPRITE_FIRST_ENTRY, SPRITE_LAST_ENTRY,
              report.spriteMeanError);
  for (size_t s = 0; s < 3; ++s) {
    const SpriteSpot& spot = SPRITE_SPOTS[s];
    const SpriteReport& sprite = report.sprites[s];
    // An empty source means no picture was given, while a picture that left its spot empty is
    // still named, so the two cases can be told apart.
    const std::string from = sprite.source.empty() ? "empty"
                             : sprite.empty        ? "empty (" + sprite.source + ")"
                                                   : sprite.source;
    std::printf("  %s: %dx%d at column %d, shown %s: %s\n", spot.name, spot.cut.side, spot.cut.side,
                spot.cut.column, spot.shown, from.c_str());
  }
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  // makeSprites has no case for --help or --version and would refuse them as unknown options.
  return runTool("zebranium-sprites", USAGE, argc, argv, makeSprites);
}
