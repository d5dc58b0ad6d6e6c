// SPDX-License-Identifier: GPL-2.0-or-later
// A PNG or a JPEG through the picture tool (its readers, framing and quantiser), then
// the title file it makes through the show's own decoder: what the show
// reads must be the picture the tool made, its pixels in the entries asked
// for. The last byte picks the options (a PNG's own last byte, which libpng
// never reads past its end, a JPEG's after its end marker, or one more after
// it). Sides are
// bounded to 1024 so that each run stays fast; larger pictures only repeat
// the same rows more often.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "display/title_pictures.h"
#include "fuzz_input.h"
#include "tools/common/pcx_file.h"
#include "tools/picture/picture_convert.h"
#include "tools/picture/picture_framing.h"
#include "tools/picture/picture_input.h"

namespace {

struct Choice {
  Framing framing;
  PictureOptions options;
};

Choice choose(uint8_t bits) {
  Choice c;
  c.framing = bits % 3 == 0 ? Framing::Fit : bits % 3 == 1 ? Framing::Fill : Framing::Stretch;
  c.options.dither = (bits & 0x04) != 0;
  c.options.seeThrough = (bits & 0x08) != 0;
  // The whole palette, or a range that leaves entry 0 out.
  switch ((bits >> 4) & 3) {
  case 0:
    c.options.firstEntry = c.options.seeThrough ? 1 : 0;
    break;
  case 1:
    c.options.firstEntry = 100;
    break;
  case 2:
    c.options.firstEntry = 8;
    c.options.lastEntry = 99;
    break;
  default:
    c.options.firstEntry = 254;
    break;
  }
  return c;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("OMP_NUM_THREADS", "1", 1); // the quantiser's threads add nothing here
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1)
    return 0;
  const Choice choice = choose(data[size - 1]);
  PictureLimits limits;
  limits.maxSide = 1024;
  limits.maxPixels = uint64_t{1024} * 1024;
  PictureFramer framer(choice.framing);
  SourcePicture png;
  std::string error;
  if (!readPicture(inputAsFile(data, size), limits, framer, png, error))
    return 0;
  if (png.width < 1 || png.height < 1 || png.width > 1024 || png.height > 1024)
    __builtin_trap(); // past the limits, yet read
  IndexedImage image;
  PictureReport report;
  if (!convertPicture(framer.finish(), choice.options, image, report, error))
    return 0;

  // The title file, as the show reads it.
  const std::vector<uint8_t> pcx = encodePcx(image);
  static Picture shown;
  static Palette palette;
  if (decodeTitlePicture(shown, palette, inputAsFile(pcx.data(), pcx.size())) != 0)
    __builtin_trap();
  if (std::memcmp(shown.pixels, image.pixels.data(), 64000) != 0)
    __builtin_trap();
  for (size_t i = 0; i < 256; ++i) {
    const Rgb& c = image.palette[i];
    if (palette.components[3 * i] != c.r || palette.components[3 * i + 1] != c.g ||
        palette.components[3 * i + 2] != c.b)
      __builtin_trap();
  }
  // Every pixel in the range asked for, or see-through entry 0.
  const int first = choice.options.firstEntry, last = choice.options.lastEntry;
  std::set<uint8_t> used;
  for (const uint8_t p : image.pixels) {
    used.insert(p);
    if ((p < first || p > last) && !(report.keptIndices || (choice.options.seeThrough && p == 0)))
      __builtin_trap();
  }
  if (report.coloursUsed != static_cast<int>(used.size()) || report.roundingDrift != 0)
    __builtin_trap();
  return 0;
}
