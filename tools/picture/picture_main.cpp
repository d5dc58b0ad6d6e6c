// SPDX-License-Identifier: GPL-2.0-or-later
// zebranium-picture [--fit|--fill|--stretch] [--dither] [--entries A-B]
//                   [--see-through] [--keep-palette FROM.dat] IN OUT.dat
//
// Makes any PNG or JPEG into a title picture the show reads: 320x200, 256
// colours of the DAC's 6 bits, a 256-colour PCX. Exit status 2 when the
// picture cannot be read or the options cannot be met, 1 when OUT cannot be
// written (which then stays as it was).
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files/safe_file.h"
#include "tools/common/pcx_file.h"
#include "tools/common/tool_main.h"
#include "tools/common/whole_file.h"
#include "tools/picture/picture_convert.h"
#include "tools/picture/picture_framing.h"
#include "tools/picture/picture_input.h"

namespace {

// Turns command-line options into one conversion, run in a fixed order. The options are parsed and
// checked first, then the palette to keep is loaded, so a bad request ends before the picture is
// decoded. readPicture then pushes rows into a PictureFramer, whose finished frame convertPicture
// reduces to an indexed image. That image is encoded in memory and written last, so a failure in
// any earlier step leaves the output file untouched.
const char* const USAGE =
    "usage: zebranium-picture [--fit|--fill|--stretch] [--dither] [--entries A-B]\n"
    "                         [--see-through] [--keep-palette FROM.dat] IN OUT.dat\n"
    "  IN is a PNG or a JPEG picture of any size; OUT the title picture to write\n"
    "  --fit           the whole picture on the screen, black bars around it (default)\n"
    "  --fill          the screen covered, the picture's edges cut off\n"
    "  --stretch       the picture's corners on the screen's corners\n"
    "  --dither        dither between the chosen colours\n"
    "  --entries A-B   the picture's colours only in palette entries A to B\n"
    "  --see-through   pixels less than half opaque (and Fit's bars) become entry 0,\n"
    "                  which sprite stamps leave out; needs A above 0\n"
    "  --keep-palette  start from FROM.dat's palette; without --entries the picture\n"
    "                  is mapped onto that palette as it stands\n"
    "  --help, --version  the usage, or the name and the version\n"
    "A picture of exactly 320x200 is taken in the show's own pixels and not scaled.\n";

// Splits at the first dash and needs text on both sides: "100-255" gives 100 and 255, while "-5",
// "5-" and "100" fail. Only the form is checked here. "5--3" passes as 5 and -3, and the range
// check in convert refuses it.
bool parseEntries(const std::string& text, int& first, int& last) {
  const size_t dash = text.find('-');
  if (dash == std::string::npos || dash == 0 || dash + 1 == text.size())
    return false;
  try {
    size_t used = 0;
    first = std::stoi(text.substr(0, dash), &used);
    // stoi stops quietly at the first character that is no digit, so the count it used must reach
    // the dash: "12x-20" uses 2 of 3 characters and fails.
    if (used != dash)
      return false;
    const std::string tail = text.substr(dash + 1);
    last = std::stoi(tail, &used);
    return used == tail.size();
  } catch (...) {
    // stoi throws both for text without a number and for one too large for an int; either way the
    // caller reports a bad value.
    return false;
  }
}

const char* framingName(Framing f) {
  return f == Framing::Fit ? "fit" : f == Framing::Fill ? "fill" : "stretch";
}

int convert(int argc, char** argv) {
  PictureOptions options;
  Framing framing = Framing::Fit;
  std::vector<std::string> files;
  std::string keepFrom;
  // Counts flags rather than distinct framings, so --fit given twice is refused too.
  int framings = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--fit" || arg == "--fill" || arg == "--stretch") {
      framing = arg == "--fit" ? Framing::Fit : arg == "--fill" ? Framing::Fill : Framing::Stretch;
      ++framings;
    } else if (arg == "--dither") {
      options.dither = true;
    } else if (arg == "--see-through") {
      options.seeThrough = true;
    } else if (arg == "--entries" || arg == "--keep-palette") {
      if (i + 1 >= argc)
        return toolFail(arg + " needs a value\n" + USAGE);
      // Takes the next argument whatever it looks like and moves i past it, so the loop doesn't
      // read the value as an option or a file.
      const std::string value = argv[++i];
      if (arg == "--keep-palette") {
        keepFrom = value;
      } else if (!parseEntries(value, options.firstEntry, options.lastEntry)) {
        return toolFail("--entries takes two entry numbers like 100-255, not \"" + value + "\"");
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" isn't an option here; it falls through and counts as a file name.
      return toolFail("unknown option " + arg + "\n" + USAGE);
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 2)
    return toolFail(std::string("one picture and one output file are needed\n") + USAGE);
  if (framings > 1)
    return toolFail("only one of --fit, --fill and --stretch can be given");
  // Checked after the loop, so it covers the entries in force whether or not --entries was given.
  if (options.firstEntry < 0 || options.lastEntry > 255 || options.firstEntry > options.lastEntry)
    return toolFail("--entries " + std::to_string(options.firstEntry) + "-" +
                    std::to_string(options.lastEntry) +
                    " is not a range of palette entries (0-255, lower first)");
  std::string error;
  if (!keepFrom.empty()) {
    std::vector<uint8_t> bytes;
    if (!readWholeFile(keepFrom, TITLE_FILE_LIMIT, bytes, error))
      return toolFail(error);
    // The bytes must pass this check before titlePaletteOf reads a palette out of them.
    const std::string fault = titleFileFault(bytes);
    if (!fault.empty())
      return toolFail(keepFrom + ": " + fault +
                      "; --keep-palette takes a title file such as the show's title5.dat");
    titlePaletteOf(bytes, options.basePalette);
    options.keepPalette = true;
  }

  SourcePicture picture;
  // The framer is the sink that readPicture fills row by row, so finish() may be called only once
  // the read has succeeded.
  PictureFramer framer(framing);
  if (!readPicture(files[0], PictureLimits{}, framer, picture, error))
    return toolFail(error);
  // A picture can decode well and still leave nothing to show: 16000x10 shrunk to 320 across is
  // well under one row high.
  if (!framer.coversAPixel())
    return toolFail(files[0] + ": " + framer.nothingFramedText() +
                    "; crop it, or frame it with --fill or --stretch");
  IndexedImage image;
  PictureReport report;
  if (!convertPicture(framer.finish(), options, image, report, error))
    return toolFail(error);

  const std::vector<uint8_t> pcx = encodePcx(image);
  if (!writeWholeFile(files[1], pcx.data(), pcx.size(), error)) {
    return toolFail(error, 1);
  }
  // The framing is named only if the picture was scaled, and kept indices take precedence over
  // dithering in the note.
  std::printf("%s: %dx%d %s%s, %s at %d,%d %dx%d, %d colours in entries %d-%d%s, mean error %.2f\n",
              files[1].c_str(), picture.width, picture.height,
              picture.indexed ? "indexed" : "true colour",
              std::string(picture.format) == "JPEG" ? " (JPEG)" : "",
              report.scaled ? framingName(framing) : "as it stands", report.areaX, report.areaY,
              report.areaWidth, report.areaHeight, report.coloursUsed, options.firstEntry,
              options.lastEntry,
              report.keptIndices ? ", indices kept"
              : options.dither   ? ", dithered"
                                 : "",
              report.meanError);
  return 0;
}

} // namespace

// convert has no branch for --help or --version and would refuse them as unknown, so they're left
// to runTool.
int main(int argc, char** argv) {
  return runTool("zebranium-picture", USAGE, argc, argv, convert);
}
