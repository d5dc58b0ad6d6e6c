// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/check/stage_pictures_check.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "intro/palette_tint.h"
#include "intro/sprite_cells.h"

namespace {

// Judges pictures 5 and 6 by the colours the show would put on screen and turns what is wrong into
// findings. One tinted copy of picture 5's palette serves all the tests: the scene's face shades,
// the share of backdrop drawn in reserved entries, the three sprites cut from picture 6, and the
// shades at the closing fade. The tests do not depend on one another, and findings come back in
// that order, none meaning nothing to report. Colours are compared as 6-bit components, hence the
// masks with 63.
constexpr int WIDTH = 320;
constexpr int FIRST_SHADE = 2;
constexpr int SHADES = 6;
// Entries from here on count as tinted, 1 to 99 as kept for the scene and the sprites; 0 is
// neither.
constexpr int TINTED_FROM = 100;
const char* const MAKE_BOTH = "make pictures 5 and 6 together with zebranium-sprites";

struct Sprite {
  const char* name;
  const char* shown;
  SpriteCut cut;
  bool tinted; // shown after stage 2's tint
};
constexpr std::array<Sprite, 3> SPRITES = {{
    {"the big sprite", "at the end of stage 2", BIG_SPRITE_CUT, true},
    {"the scrolling sprite", "across the backdrop of stage 2", SCROLL_SPRITE_CUT, false},
    {"the scene's stamp", "at the scene's first two marks", SCENE_SPRITE_CUT, true},
}};

const uint8_t* entry(const Palette& p, int i) {
  return p.components + 3 * i;
}

// Takes the largest of the three components, so a strong pure blue counts as light: (0, 0, 40)
// gives 40.
int brightest(const Palette& p, int i) {
  const uint8_t* c = entry(p, i);
  return std::max({c[0], c[1], c[2]}) & 63;
}

// One component past the slack is enough; a difference equal to the slack still counts as the same
// colour.
bool apart(const Palette& a, int i, const Palette& b, int k) {
  for (int c = 0; c < 3; ++c)
    if (std::abs((entry(a, i)[c] & 63) - (entry(b, k)[c] & 63)) > COLOUR_SLACK)
      return true;
  return false;
}

std::string percent(double share) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f%%", share * 100);
  return text;
}

} // namespace

Findings checkStagePictures(const Picture& five, const Palette& fivePalette, const Picture& six,
                            const Palette& sixPalette) {
  Findings found;
  Palette tinted = fivePalette;
  tintPalette(tinted);

  // The shades the scene draws its faces in.
  int dark = 0;
  std::set<std::array<uint8_t, 3>> distinct;
  for (int i = FIRST_SHADE; i < FIRST_SHADE + SHADES; ++i) {
    dark += brightest(tinted, i) < DARK_SHADE ? 1 : 0;
    const uint8_t* c = entry(tinted, i);
    distinct.insert({static_cast<uint8_t>(c[0] & 63), static_cast<uint8_t>(c[1] & 63),
                     static_cast<uint8_t>(c[2] & 63)});
  }
  // At the limit or above this is a problem; fewer dark shades, but at least one, give only a
  // note.
  if (dark >= DARK_SHADES_BROKEN)
    found.push_back({true, "title5.dat",
                     std::to_string(dark) + " of the scene's six face shades (palette entries 2-7) "
                                            "are nearly black: the fly-through is dark",
                     MAKE_BOTH + std::string(" (it puts the show's shades there, or those of "
                                             "--shades FROM.dat)")});
  else if (dark > 0)
    found.push_back({false, "title5.dat",
                     std::to_string(dark) + " of the scene's six face shades " +
                         (dark == 1 ? "is" : "are") + " nearly black",
                     ""});
  // Equal shades fall together in the set, so six entries with one pair alike leave 5 and bring
  // the note.
  if (distinct.size() < SHADES)
    found.push_back({false, "title5.dat",
                     "the scene's six face shades hold " + std::to_string(distinct.size()) +
                         " colours: faces turned different ways look alike",
                     ""});

  // The backdrop in the entries the show keeps for the scene and the sprites.
  int kept = 0;
  // Entry 0 is not counted as kept, yet the share below is still taken of the whole picture.
  for (const uint8_t p : five.pixels)
    kept += p >= 1 && p < TINTED_FROM ? 1 : 0;
  const double keptShare = static_cast<double>(kept) / PICTURE_BYTES;
  if (keptShare > BACKDROP_IN_KEPT)
    found.push_back({true, "title5.dat",
                     percent(keptShare) +
                         " of picture 5 is drawn in palette entries 1-99, which the show keeps "
                         "for the scene's shades and the sprites' colours: the tint leaves those "
                         "parts as they are, and the scene and the sprites take their colours",
                     MAKE_BOTH});

  // Each sprite: not empty, and in the colours picture 6 gives it.
  for (const Sprite& sprite : SPRITES) {
    int drawn = 0, off = 0, inTinted = 0;
    for (int y = 0; y < sprite.cut.side; ++y)
      for (int x = 0; x < sprite.cut.side; ++x) {
        // Sprites are cut from the picture's top edge: with column 64, y 2 and x 3 this is 2 * 320
        // + 64 + 3 = 707. Pixels of entry 0 do not count as drawn.
        const int p = six.pixels[y * WIDTH + sprite.cut.column + x];
        if (p == 0)
          continue;
        ++drawn;
        // The pixel's number comes from picture 6 but is shown through picture 5's palette, so the
        // same entry is looked up in both. Sprites shown after the tint are held against the
        // tinted copy.
        off += apart(sprite.tinted ? tinted : fivePalette, p, sixPalette, p) ? 1 : 0;
        inTinted += p >= TINTED_FROM ? 1 : 0;
      }
    const std::string where = std::to_string(sprite.cut.side) + "x" +
                              std::to_string(sprite.cut.side) + " at column " +
                              std::to_string(sprite.cut.column) + " of picture 6";
    if (drawn == 0) {
      found.push_back({true, "title6.dat",
                       std::string(sprite.name) + " (" + where + ", shown " + sprite.shown +
                           ") is empty: nothing is shown there",
                       "give zebranium-sprites a picture for it"});
      // Skipping the rest also keeps the division below from meeting a count of zero.
      continue;
    }
    const double share = static_cast<double>(off) / drawn;
    if (share > SPRITE_OFF_COLOUR)
      found.push_back({true, "title6.dat",
                       std::string(sprite.name) + " (" + where + ", shown " + sprite.shown +
                           ") comes out in other colours than picture 6 gives it: " +
                           percent(share) + " of its pixels, in picture 5's palette" +
                           (sprite.tinted ? " as the tint leaves it" : "") +
                           (inTinted > 0 ? ", some in entries the tint turns green" : ""),
                       MAKE_BOTH});
  }

  // The scene's closing fade starts from palette 6.
  int jumps = 0;
  // The faces keep their entry numbers when the palette changes, so each shade is compared with
  // the same entry of palette 6. One difference is enough for the note.
  for (int i = FIRST_SHADE; i < FIRST_SHADE + SHADES; ++i)
    jumps += apart(tinted, i, sixPalette, i) ? 1 : 0;
  if (jumps > 0)
    found.push_back({false, "title6.dat",
                     "its palette differs from picture 5's as the tint leaves it in " +
                         std::to_string(jumps) +
                         " of the scene's shades: the faces change colour as the scene's "
                         "closing fade starts (it starts from palette 6)",
                     MAKE_BOTH});
  return found;
}
