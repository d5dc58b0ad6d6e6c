// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/picture/picture_convert.h"

#include <libimagequant.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <utility>

#include "platform/files/program_guard.h"

namespace {

// Turns a framed 320x200 picture into palette indices and a palette of 6-bit DAC levels.
// convertPicture checks the options, then either keeps an indexed picture's own indices or has
// libimagequant choose the colours, and at the end measures the result against the framed picture.
// dacLevel and shownLevel convert between 8-bit components and DAC levels, so the reported errors
// are those of the colours as the DAC shows them.
constexpr int W = 320;
constexpr int H = 200;

// The nearest of the DAC's 64 levels to an 8-bit component.
uint8_t dacLevel(uint8_t component) {
  // Adding 127 rounds to the nearest level: 128 gives (8064 + 127) / 255 = 32, where 255 gives 63.
  return static_cast<uint8_t>((component * 63 + 127) / 255);
}

// The 8-bit component a DAC level shows as (63 -> 255).
uint8_t shownLevel(uint8_t level) {
  const uint8_t c = level > 63 ? 63 : level;
  // The level's top two bits fill the two empty low bits, so the scale reaches both 0 and 255: 32
  // gives 128 | 2 = 130.
  return static_cast<uint8_t>((c << 2) | (c >> 4));
}

// libimagequant goes on with what its allocator gives without a look (it
// crashed on a failed allocation): one that fails ends the tool as any
// failed allocation does.
void* quantizerAllocation(size_t bytes) {
  void* block = std::malloc(bytes);
  if (!block)
    endForWantOfMemory();
  return block;
}

// In convertPicture these wrappers are declared attributes, image, result, so every return frees
// them in the opposite order, the result first.
struct LiqAttr {
  liq_attr* p = liq_attr_create_with_allocator(quantizerAllocation, std::free);
  ~LiqAttr() { liq_attr_destroy(p); }
};
struct LiqImage {
  liq_image* p = nullptr;
  ~LiqImage() {
    if (p)
      liq_image_destroy(p);
  }
};
struct LiqResult {
  liq_result* p = nullptr;
  ~LiqResult() {
    if (p)
      liq_result_destroy(p);
  }
};

// Compares squared distances between shown 8-bit colours. The strict comparison lets the lowest
// entry win when the palette holds a colour twice.
int nearestEntry(const std::array<Rgb, 256>& palette, int r, int g, int b) {
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < 256; ++i) {
    const Rgb& c = palette[static_cast<size_t>(i)];
    const long dr = shownLevel(c.r) - r, dg = shownLevel(c.g) - g, db = shownLevel(c.b) - b;
    const long d = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

} // namespace

// out is reset only once the options pass, so an early refusal leaves it as it was, while a
// quantiser failure leaves it partly filled.
bool convertPicture(const FramedPicture& picture, const PictureOptions& options, IndexedImage& out,
                    PictureReport& report, std::string& error) {
  report = {};
  if (picture.width != W || picture.height != H || picture.rgba.size() != size_t{W * H * 4}) {
    error = "a title picture is made from a picture framed to 320x200";
    return false;
  }
  const int first = options.firstEntry, last = options.lastEntry;
  if (first < 0 || last > 255 || first > last) {
    error = "entries must run from a lower to a higher number within 0-255";
    return false;
  }
  const int entries = last - first + 1;
  const bool wholePalette = entries == 256;
  if (entries < 2 && !(options.keepPalette && wholePalette)) {
    error = "a range of at least two entries is needed";
    return false;
  }
  // Entry 0 must hold no colour of the picture, or opaque pixels given that entry would turn
  // see-through.
  if (options.seeThrough && first == 0) {
    error = "--see-through needs entry 0 outside --entries";
    return false;
  }
  report.scaled = picture.scaled;
  report.areaX = picture.areaX;
  report.areaY = picture.areaY;
  report.areaWidth = picture.areaWidth;
  report.areaHeight = picture.areaHeight;
  const std::vector<uint8_t>& framed = picture.rgba;
  // Less than half opaque: the sprites' see-through entry 0, when asked for.
  std::vector<bool> clear(static_cast<size_t>(W * H), false);
  if (options.seeThrough)
    for (size_t i = 0; i < clear.size(); ++i)
      clear[i] = framed[i * 4 + 3] < 128;
  out = IndexedImage{};
  if (options.keepPalette)
    out.palette = options.basePalette;

  // Scaling blends pixels into colours that no index stands for, and a narrower range, a kept
  // palette or see-through pixels would need other indices; all of these go through the quantiser.
  if (picture.indexed && !report.scaled && wholePalette && !options.keepPalette &&
      !options.seeThrough) {
    // Already the show's kind of picture: keep its indices, round its palette.
    report.keptIndices = true;
    out.pixels = picture.indices;
    for (size_t i = 0; i < 256; ++i)
      out.palette[i] = {dacLevel(picture.palette[i][0]), dacLevel(picture.palette[i][1]),
                        dacLevel(picture.palette[i][2])};
  } else {
    // Alpha stays 255 because the framed colours already lie over black; opacity counts only
    // through clear.
    std::vector<uint8_t> rgba(static_cast<size_t>(W * H * 4), 255);
    std::vector<uint8_t> importance(static_cast<size_t>(W * H), 255);
    for (size_t i = 0; i < static_cast<size_t>(W * H); ++i) {
      std::copy_n(&framed[i * 4], 3, &rgba[i * 4]);
      if (clear[i])
        importance[i] = 0; // entry 0 takes it: no colour is chosen for it
    }
    LiqAttr attr;
    liq_set_max_colors(attr.p, wholePalette ? 256 : entries);
    // Only the top six bits reach the DAC: choose among colours it can show.
    liq_set_min_posterization(attr.p, 2);
    liq_set_speed(attr.p, 3);
    LiqImage image;
    image.p = liq_image_create_rgba(attr.p, rgba.data(), W, H, 0);
    if (!image.p) {
      error = "the quantiser refused the picture";
      return false;
    }
    if (options.seeThrough)
      liq_image_set_importance_map(image.p, importance.data(), importance.size(), LIQ_COPY_PIXELS);
    // With all 256 entries in range the kept palette has no room for new colours, so its own are
    // offered as fixed ones. With a narrower range, new colours go into first..last and the
    // entries outside it stay.
    const bool fixed = options.keepPalette && wholePalette;
    if (fixed)
      for (const Rgb& c : options.basePalette)
        liq_image_add_fixed_color(image.p,
                                  {shownLevel(c.r), shownLevel(c.g), shownLevel(c.b), 255});
    LiqResult result;
    if (liq_image_quantize(image.p, attr.p, &result.p) != LIQ_OK) {
      error = "the quantiser could not reduce the picture's colours";
      return false;
    }
    liq_set_dithering_level(result.p, options.dither ? 1.0f : 0.0f);
    std::vector<uint8_t> remapped(static_cast<size_t>(W * H));
    if (liq_write_remapped_image(result.p, image.p, remapped.data(), remapped.size()) != LIQ_OK) {
      error = "the quantiser could not map the picture onto its colours";
      return false;
    }
    // Read after the remapping, which may still adjust the palette.
    const liq_palette* chosen = liq_get_palette(result.p);
    std::array<uint8_t, 256> entryOf{};
    for (unsigned i = 0; i < chosen->count; ++i) {
      const liq_color& c = chosen->entries[i];
      if (fixed) {
        // The quantiser orders its colours its own way, so each is looked up by value in the base
        // palette.
        entryOf[i] = static_cast<uint8_t>(nearestEntry(options.basePalette, c.r, c.g, c.b));
      } else {
        // With first at 16, the quantiser's colour 3 lands in entry 19; no more than entries
        // colours were asked for, so last is not passed.
        entryOf[i] = static_cast<uint8_t>(first + static_cast<int>(i));
        const Rgb level{dacLevel(c.r), dacLevel(c.g), dacLevel(c.b)};
        out.palette[first + i] = level;
        for (const auto& [picked, dac] :
             {std::pair{c.r, level.r}, std::pair{c.g, level.g}, std::pair{c.b, level.b}})
          report.roundingDrift = std::max(report.roundingDrift, std::abs(picked - shownLevel(dac)));
      }
    }
    for (size_t i = 0; i < remapped.size(); ++i)
      out.pixels[i] = clear[i] ? 0 : entryOf[remapped[i]];
  }

  // Counts entries, not distinct colours: two entries of one colour count twice, and see-through
  // pixels add entry 0.
  std::set<uint8_t> used(out.pixels.begin(), out.pixels.end());
  report.coloursUsed = static_cast<int>(used.size());
  double total = 0;
  size_t counted = 0;
  for (size_t i = 0; i < static_cast<size_t>(W * H); ++i) {
    if (clear[i])
      continue;
    ++counted;
    const Rgb& c = out.palette[out.pixels[i]];
    total += std::abs(shownLevel(c.r) - framed[i * 4]) +
             std::abs(shownLevel(c.g) - framed[i * 4 + 1]) +
             std::abs(shownLevel(c.b) - framed[i * 4 + 2]);
  }
  // Three components were summed for each counted pixel; a wholly see-through picture counts none
  // and reports 0 instead of dividing by zero.
  report.meanError = counted ? total / static_cast<double>(counted * 3) : 0;
  return true;
}

bool titlePaletteOf(const std::vector<uint8_t>& bytes, std::array<Rgb, 256>& palette) {
  // Demands 896 bytes, so the palette cannot reach into the first 128; a shorter file leaves
  // palette untouched.
  if (bytes.size() < 128 + 768)
    return false;
  const size_t at = bytes.size() - 768;
  // The shift drops the low bits where dacLevel rounds, and undoes shownLevel exactly: 130 gives
  // 32 again.
  for (size_t i = 0; i < 256; ++i)
    palette[i] = {static_cast<uint8_t>(bytes[at + 3 * i] >> 2),
                  static_cast<uint8_t>(bytes[at + 3 * i + 1] >> 2),
                  static_cast<uint8_t>(bytes[at + 3 * i + 2] >> 2)};
  return true;
}
