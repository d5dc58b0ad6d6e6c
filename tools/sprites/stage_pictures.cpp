// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/sprites/stage_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/common/scene_shades.h"
#include "tools/common/tinted_palette.h"

namespace {

// Builds the sprite sheet and the backdrop as two indexed pictures that use one palette. For each
// sprite, readPicture sends rows through a CellSink, which cuts out the cell, into a PictureFramer
// that scales it, and placeSprite copies the result to its spot on a 320x200 sheet.
// makeStagePictures converts that sheet first and hands its palette on to the backdrop's
// conversion, so the order of the two matters: the second fills its own entries and keeps those
// already set. The sheet gets its final, tinted palette as the last step. Failures come back as
// false with a reason, lesser problems as warnings in the report.
constexpr int W = 320;
constexpr int H = 200;

// Passes on the pixels of one cell of a sheet as a picture of its own, the
// cell's top left corner at (0, 0); a see-through colour, when given, loses
// its opacity on the way.
class CellSink : public PictureRowSink {
public:
  // Keeps references to the inner sink, the source and the clear colour, so all three must outlive
  // this object.
  CellSink(PictureRowSink& inner, const SpriteSource& source,
           const std::optional<std::array<uint8_t, 3>>& clear, int tolerance)
      : inner_(inner), source_(source), clear_(clear), tolerance_(tolerance) {}

  void begin(const SourcePicture& picture) override {
    sheetWidth = picture.width;
    sheetHeight = picture.height;
    if (source_.fromSheet) {
      // Only whole cells count: a sheet 100 pixels wide holds 6 columns of 16. A cell size of 0
      // gives no columns, which makes any cell from 0 up lie outside and keeps the % and / below
      // from dividing by zero.
      columns = source_.cellWidth > 0 ? picture.width / source_.cellWidth : 0;
      rows = source_.cellHeight > 0 ? picture.height / source_.cellHeight : 0;
      if (source_.cell >= columns * rows) {
        // The inner sink's begin is not called in this case and pixels drops every row, so the
        // caller must look at outside before it uses the framer.
        outside = true;
        return;
      }
      // With 6 columns of 16x16, cell 7 is column 1 of row 1, so its corner is at 16,16.
      x0_ = source_.cell % columns * source_.cellWidth;
      y0_ = source_.cell / columns * source_.cellHeight;
      width_ = source_.cellWidth;
      height_ = source_.cellHeight;
    } else {
      width_ = picture.width;
      height_ = picture.height;
    }
    // The inner sink is told the cell's size as if it were the whole picture, so the framing is
    // worked out from the cell and not from the sheet.
    SourcePicture cell = picture;
    cell.width = width_;
    cell.height = height_;
    inner_.begin(cell);
  }

  void pixels(int y, int first, int step, int count, const uint8_t* rgba,
              const uint8_t* indices) override {
    if (outside || y < y0_ || y >= y0_ + height_ || step < 1 || count < 1)
      return;
    // The pixels of this row (or pass) that fall inside the cell.
    int skip = 0;
    // Pixel i of the call lies at column first + i * step, and this rounds up to the first one not
    // left of the cell. For a cell at column 16, 16 wide, with first 4 and step 8, skip is (12 +
    // 7) / 8 = 2, which is column 20.
    if (first < x0_)
      skip = (x0_ - first + step - 1) / step;
    const int64_t lastColumn = int64_t{x0_} + width_ - 1;
    // The last pixel at or before the cell's right edge. In the same example the edge is column 31
    // and (31 - 4) / 8 = 3, column 28, so two pixels are taken. A row that starts right of the
    // cell gives -1 and is dropped below.
    const int64_t lastTaken =
        std::min<int64_t>(count - 1, (lastColumn - first) >= 0 ? (lastColumn - first) / step : -1);
    if (lastTaken < skip)
      return;
    const int taken = static_cast<int>(lastTaken) - skip + 1;
    const uint8_t* from = rgba + static_cast<size_t>(skip) * 4;
    // Taken before the clear colour is applied, and only from the call whose first pixel kept is
    // the cell's top left one; an interlaced picture may bring that pixel in any pass.
    if (y == y0_ && first + skip * step == x0_)
      std::memcpy(corner.data(), from, 3);
    if (clear_) {
      // The reader's row is const, so the alpha is changed in a copy. row_ is a member to let its
      // memory serve again for the next row.
      row_.assign(from, from + static_cast<size_t>(taken) * 4);
      for (size_t i = 0; i < row_.size(); i += 4) {
        bool near = true;
        for (size_t c = 0; c < 3 && near; ++c)
          near = std::abs(int{row_[i + c]} - int{(*clear_)[c]}) <= tolerance_;
        if (near)
          row_[i + 3] = 0;
      }
      from = row_.data();
    }
    for (int i = 0; i < taken && opaque; ++i)
      opaque = from[static_cast<size_t>(i) * 4 + 3] >= 128;
    // Columns and rows are counted from the cell's corner from here on: column 20 of the example
    // goes on as 4, with the step unchanged. The indices skip as many pixels as the colours so
    // that the two stay in line.
    inner_.pixels(y - y0_, first + skip * step - x0_, step, taken, from,
                  indices ? indices + skip : nullptr);
  }

  int sheetWidth = 0;
  int sheetHeight = 0;
  int columns = 0;
  int rows = 0;
  bool outside = false;
  bool opaque = true;
  std::array<uint8_t, 3> corner{};

private:
  PictureRowSink& inner_;
  const SpriteSource& source_;
  const std::optional<std::array<uint8_t, 3>>& clear_;
  int tolerance_;
  int x0_ = 0;
  int y0_ = 0;
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> row_;
};

std::string baseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One sprite framed into its square (fit, see-through around it) and put
// on the sheet at its spot. The framer gives colours over black; a sprite
// is seen over anything, so its colours are taken back from under that.
bool placeSprite(const SpriteSpot& spot, const SpriteSource& source, const StageOptions& options,
                 FramedPicture& sheet, SpriteReport& report, std::string& error) {
  const int side = spot.cut.side;
  PictureFramer framer(Framing::Fit, side, side, options.sharp);
  CellSink cells(framer, source, options.clearColour, options.clearTolerance);
  SourcePicture picture;
  if (!readPicture(source.path, PictureLimits{}, cells, picture, error))
    return false;
  // Checked before the framer is asked anything, because for a cell outside the sheet the framer
  // was never started.
  if (cells.outside) {
    const int whole = cells.columns * cells.rows;
    const std::string sheetSize =
        std::to_string(cells.sheetWidth) + "x" + std::to_string(cells.sheetHeight) + " sheet";
    const std::string cellSize =
        std::to_string(source.cellWidth) + "x" + std::to_string(source.cellHeight);
    // A sheet with no whole cell gets its own text, since the other would offer the range 0 to -1.
    if (whole == 0)
      error = source.path + ": the " + sheetSize + " holds no whole cell of " + cellSize +
              "; give a --cell size that fits it";
    else
      error = source.path + ": cell " + std::to_string(source.cell) + " of " + cellSize +
              " lies outside the " + sheetSize + ", which holds " + std::to_string(whole) +
              " whole cells (0 to " + std::to_string(whole - 1) +
              "); give --cells with numbers below that, or another --cell size";
    return false;
  }
  if (!framer.coversAPixel()) {
    error = source.path + ": " + framer.nothingFramedText() + " in its " + std::to_string(side) +
            "x" + std::to_string(side) + " square; crop it";
    return false;
  }
  const FramedPicture framed = framer.finish();
  report.opaque = cells.opaque;
  report.corner = cells.corner;
  report.sheetWidth = cells.sheetWidth;
  report.sheetHeight = cells.sheetHeight;
  if (source.fromSheet) {
    // Repeats the sum in CellSink::begin for the report; columns is above 0 here because a sheet
    // without whole cells was refused above.
    const int x = source.cell % cells.columns * source.cellWidth;
    const int y = source.cell / cells.columns * source.cellHeight;
    report.source = baseName(source.path) + " cell " + std::to_string(source.cell) + " (" +
                    std::to_string(source.cellWidth) + "x" + std::to_string(source.cellHeight) +
                    " at " + std::to_string(x) + "," + std::to_string(y) + ")";
    report.width = source.cellWidth;
    report.height = source.cellHeight;
  } else {
    report.source = baseName(source.path) + " (" + std::to_string(picture.width) + "x" +
                    std::to_string(picture.height) + ")";
    report.width = picture.width;
    report.height = picture.height;
  }
  report.empty = true;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const uint8_t* p = &framed.rgba[static_cast<size_t>(y * side + x) * 4];
      // The spot starts at the sheet's top row, at its own column. For the scrolling sprite at
      // column 43, pixel 5,2 lands at 2 * 320 + 43 + 5 = 688.
      uint8_t* q = &sheet.rgba[static_cast<size_t>(y * W + spot.cut.column + x) * 4];
      const int alpha = p[3];
      // Below half opacity the sheet's pixel stays as it was, see-through. The test also keeps the
      // division below from meeting an alpha of 0.
      if (alpha >= 128) {
        report.empty = false;
        for (size_t c = 0; c < 3; ++c)
          q[c] = static_cast<uint8_t>(std::min(255, (p[c] * 255 + alpha / 2) / alpha));
        // Undoes the blend over black, rounding to nearest: a stored 100 under alpha 128 becomes
        // (25500 + 64) / 128 = 199. Rounding in the framer can push the quotient past 255, hence
        // the limit. The pixel then becomes fully opaque, as an indexed picture has no
        // half-transparent ones.
        q[3] = 255;
      }
    }
  return true;
}

std::string emptyWarning(const SpriteSpot& spot, const SpriteSource& source,
                         const SpriteReport& report) {
  const std::string where = std::to_string(spot.cut.side) + "x" + std::to_string(spot.cut.side) +
                            " at column " + std::to_string(spot.cut.column) + " of picture 6";
  // With no path, placeSprite was not called and report.source is empty, so the reason has to come
  // from the source itself.
  const std::string why = source.path.empty()
                              ? "no picture was given for it"
                              : report.source + " has no pixel more than half opaque";
  return spot.name + std::string(" (") + where + ", shown " + spot.shown + ") is empty: " + why +
         "; give " + spot.option + " FILE or a sheet cell with a drawing in it";
}

// A sprite with nothing see-through shows as a solid box.
std::string solidWarning(const SpriteSpot& spot, const SpriteReport& report) {
  // Six hexadecimal digits and the closing null fit, as each component is a byte.
  char colour[8];
  std::snprintf(colour, sizeof colour, "%02x%02x%02x", report.corner[0], report.corner[1],
                report.corner[2]);
  return spot.name + std::string(" (") + report.source +
         ") has no see-through pixel: it shows as a solid box; a sheet without alpha needs "
         "--clear RRGGBB[:TOLERANCE] with its background colour (its top left pixel is " +
         colour + ")";
}

} // namespace

bool makeStagePictures(const std::string& backdropPath, const std::array<SpriteSource, 3>& sprites,
                       const StageOptions& options, StagePictures& out, StageReport& report,
                       std::string& error) {
  // Clears what an earlier call left; the fresh sprite reports start as empty, which is what a
  // spot without a picture relies on.
  report = {};
  std::array<Rgb, 256> palette{};
  for (int i = 0; i < SCENE_SHADE_COUNT; ++i)
    palette[static_cast<size_t>(SCENE_SHADE_FIRST + i)] = options.shades[static_cast<size_t>(i)];

  // The sprites: each in its square of a sheet that is otherwise see-through.
  FramedPicture sheet;
  sheet.scaled = true;
  for (size_t s = 0; s < SPRITE_SPOTS.size(); ++s) {
    if (!sprites[s].path.empty() &&
        !placeSprite(SPRITE_SPOTS[s], sprites[s], options, sheet, report.sprites[s], error))
      return false;
    if (report.sprites[s].empty)
      report.warnings.push_back(emptyWarning(SPRITE_SPOTS[s], sprites[s], report.sprites[s]));
    else if (report.sprites[s].opaque && !options.clearColour)
      report.warnings.push_back(solidWarning(SPRITE_SPOTS[s], report.sprites[s]));
  }
  // A cell size that does not tile the sheet: the cells may be misread.
  for (size_t s = 0; s < SPRITE_SPOTS.size(); ++s) {
    const SpriteSource& source = sprites[s];
    const SpriteReport& sprite = report.sprites[s];
    // Passes over sprites that have a picture of their own or none, to find the first one cut from
    // the sheet.
    if (!source.fromSheet || source.cellWidth <= 0 || source.cellHeight <= 0 ||
        sprite.sheetWidth == 0)
      continue;
    // A 100x50 sheet in cells of 16x16 leaves 100 % 16 = 4 columns and 50 % 16 = 2 rows.
    const int right = sprite.sheetWidth % source.cellWidth;
    const int bottom = sprite.sheetHeight % source.cellHeight;
    if (right != 0 || bottom != 0) {
      report.warnings.push_back(
          baseName(source.path) + " (" + std::to_string(sprite.sheetWidth) + "x" +
          std::to_string(sprite.sheetHeight) + ") is no whole number of " +
          std::to_string(source.cellWidth) + "x" + std::to_string(source.cellHeight) +
          " cells: " + std::to_string(right) + " columns and " + std::to_string(bottom) +
          " rows are left over at its right and bottom; check --cell against the sheet");
    }
    break; // one sheet, one warning
  }
  out.sheet = IndexedImage{};
  const bool anySprite =
      std::any_of(report.sprites.begin(), report.sprites.end(), [](auto& r) { return !r.empty; });
  // With all three spots empty there are no colours to choose, so the conversion is left out and
  // the palette goes on with just the scene's shades.
  if (anySprite) {
    PictureOptions spriteOptions;
    spriteOptions.firstEntry = SPRITE_FIRST_ENTRY;
    spriteOptions.lastEntry = SPRITE_LAST_ENTRY;
    spriteOptions.seeThrough = true;
    spriteOptions.keepPalette = true;
    spriteOptions.basePalette = palette;
    PictureReport spriteReport;
    if (!convertPicture(sheet, spriteOptions, out.sheet, spriteReport, error)) {
      // The sheet mixes up to three pictures, so no single path can be named here.
      error = "the sprites: " + error;
      return false;
    }
    report.spriteColours = spriteReport.coloursUsed - 1; // entry 0 is no colour of theirs
    report.spriteMeanError = spriteReport.meanError;
    // Hands the sprites' entries on to the backdrop's conversion; without this the final palette
    // would lack the colours that the sheet's pixels point to.
    palette = out.sheet.palette;
  }

  // The backdrop: its bars (and whatever of it is less than half opaque)
  // black in entry 0, which the tint leaves black.
  PictureFramer framer(options.backdropFraming);
  if (!readPicture(backdropPath, PictureLimits{}, framer, report.backdrop, error))
    return false;
  if (!framer.coversAPixel()) {
    error = backdropPath + ": " + framer.nothingFramedText() +
            "; crop it, or frame it with --fill or --stretch";
    return false;
  }
  PictureOptions backdropOptions;
  backdropOptions.dither = options.dither;
  backdropOptions.firstEntry = BACKDROP_FIRST_ENTRY;
  backdropOptions.lastEntry = BACKDROP_LAST_ENTRY;
  backdropOptions.seeThrough = true;
  backdropOptions.keepPalette = true;
  // Holds the shades and the sprites' colours by now. As the conversion keeps them and fills 100
  // to 255, the backdrop's palette ends up as the complete one for both pictures.
  backdropOptions.basePalette = palette;
  if (!convertPicture(framer.finish(), backdropOptions, out.backdrop, report.backdropReport,
                      error)) {
    error = backdropPath + ": " + error;
    return false;
  }
  // Has to come last, when the shared palette is complete. The backdrop keeps it untinted and the
  // sheet gets the tinted copy; the sheet's pixels still fit, since entries have the same numbers
  // in both. On an earlier failure out may be partly filled, so it is to be used only after true.
  out.sheet.palette = tintedPalette(out.backdrop.palette);
  return true;
}
