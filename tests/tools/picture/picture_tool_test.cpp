// SPDX-License-Identifier: GPL-2.0-or-later
// zebranium-picture: PNGs become title pictures the show's own decoder reads,
// in colours the DAC shows as they were chosen.
#include <gtest/gtest.h>

#include <png.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "display/title_pictures.h"
#include "display/types.h"
#include "platform/files/png_files.h"
#include "support/generated_assets.h"
#include "support/test_machine.h"
#include "support/test_pictures.h"
#include "tools/picture/picture_convert.h"

namespace {

// Runs the zebranium-picture program on pictures written into a temporary folder and judges its
// title files through decodeTitlePicture; one test calls convertPicture directly instead. The
// usual path is to write a PNG, run the tool, insist on status 0, decode the output into a Shown,
// then compare its indices, palette levels or colours with the source. Palette levels have 6 bits,
// so colours are compared after widening to 8 bits by repeating the top bits: 63 becomes 252 | 3 =
// 255, and 32 becomes 128 | 2 = 130. Errors measured here are also held against the figure the
// tool prints.
uint8_t shown(uint8_t level) {
  return static_cast<uint8_t>((level << 2) | (level >> 4));
}

// At depth 8 each pixel is one byte, so indices must hold width * height bytes and the palette at
// most 256 entries. The ASSERT needs a void function and leaves only this helper, not the test
// that called it.
void writeIndexedPng(const std::string& path, int width, int height,
                     const std::vector<uint8_t>& indices, const std::vector<png_color>& palette) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, indices.data() + static_cast<size_t>(y) * width);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

void writeRgbPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
  std::string error;
  ASSERT_TRUE(writePng(path, width, height, rgb.data(), error)) << error;
}

// The photograph-like colour fields at 320x200, as RGB.
std::vector<uint8_t> photographLike() {
  const RgbaPicture photo = photographLikePicture(320, 200);
  std::vector<uint8_t> rgb;
  rgb.reserve(320 * 200 * 3);
  // Steps over four bytes a pixel and copies three, which drops the alpha.
  for (size_t i = 0; i < photo.rgba.size(); i += 4)
    rgb.insert(rgb.end(), photo.rgba.begin() + static_cast<long>(i),
               photo.rgba.begin() + static_cast<long>(i) + 3);
  return rgb;
}

// Holds indices and palette apart, so that tests can check which entry a pixel took as well as the
// colour it shows. Rows are 320 bytes and entries three components; component returns the raw
// 6-bit level, which needs shown before it is compared with 8-bit colours.
struct Shown {
  Picture picture{};
  Palette palette{};
  uint8_t index(int x, int y) const { return picture.pixels[y * 320 + x]; }
  uint8_t component(int entry, int c) const { return palette.components[entry * 3 + c]; }
};

// The title file as the show reads it at start-up.
std::unique_ptr<Shown> decodeAsTheShowDoes(const std::string& path) {
  auto shownPicture = std::make_unique<Shown>();
  // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value. After
  // a failed decode the caller still gets a Shown, and the test is already marked as failed.
  EXPECT_EQ(decodeTitlePicture(shownPicture->picture, shownPicture->palette, path.c_str()), 0);
  return shownPicture;
}

// Mean absolute difference per component, on the 0 to 255 scale, between what the DAC shows and
// the source. The source must already be 320x200, since pixel i of one is compared with pixel i of
// the other without any framing.
double meanError(const Shown& s, const std::vector<uint8_t>& rgb) {
  double total = 0;
  for (int i = 0; i < 64000; ++i)
    for (int c = 0; c < 3; ++c)
      total += std::abs(shown(s.component(s.picture.pixels[i], c)) -
                        rgb[static_cast<size_t>(i * 3 + c)]);
  return total / (64000.0 * 3);
}

double reportedError(const std::string& out) {
  // The searched text is 11 characters long, hence the offset to the number. Without it the result
  // is -1, which no real mean can be, so comparisons with a measured error fail.
  const size_t at = out.find("mean error ");
  return at == std::string::npos ? -1 : std::stod(out.substr(at + 11));
}

TEST(PictureTool, IndexedPictureWithASixBitPaletteComesBackPixelExact) {
  TempFolder folder;
  std::vector<png_color> palette(256);
  // All three formulas repeat after 64 entries: entries 0 and 64 are both levels (0, 3, 40). Each
  // colour thus stands in the palette four times, and a tool that matched pixels by colour instead
  // of keeping their indices could not be relied on to return the same ones.
  for (int k = 0; k < 256; ++k)
    palette[static_cast<size_t>(k)] = {shown(static_cast<uint8_t>(k % 64)),
                                       shown(static_cast<uint8_t>((k * 7 + 3) % 64)),
                                       shown(static_cast<uint8_t>((k * 13 + 40) % 64))};
  // Runs longer than 63, single pixels, and values 0xC0 and above that the
  // file can only hold as runs.
  std::vector<uint8_t> indices(64000);
  // After 20 rows of 0xC3, every third row steps by 7 a pixel, so no two neighbours are equal and
  // all 256 values occur in its 320 pixels. The other rows hold runs of 90, 90, 90 and 50: row 22
  // is 22 up to column 89, then 23, 24 and 25.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      indices[static_cast<size_t>(y * 320 + x)] =
          static_cast<uint8_t>(y < 20       ? 0xC3
                               : y % 3 == 0 ? (x * 7 + y) % 256
                                            : (x / 90 + y) % 256);
  writeIndexedPng(folder.file("in.png"), 320, 200, indices, palette);
  const ProgramRun run =
      runProgramOfBuild("zebranium-picture", {folder.file("in.png"), folder.file("title.dat")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("indices kept"), std::string::npos) << run.out;
  // Exactly zero is expected because every palette colour is a widened 6-bit level, so bringing it
  // down to the DAC's levels loses nothing.
  EXPECT_EQ(reportedError(run.out), 0.0) << run.out;

  const auto s = decodeAsTheShowDoes(folder.file("title.dat"));
  for (int i = 0; i < 64000; ++i)
    ASSERT_EQ(s->picture.pixels[i], indices[static_cast<size_t>(i)]) << "pixel " << i;
  for (int k = 0; k < 256; ++k) {
    // The palette is compared as 6-bit levels, the values that went through shown when the PNG was
    // written.
    EXPECT_EQ(s->component(k, 0), k % 64) << "entry " << k;
    EXPECT_EQ(s->component(k, 1), (k * 7 + 3) % 64) << "entry " << k;
    EXPECT_EQ(s->component(k, 2), (k * 13 + 40) % 64) << "entry " << k;
  }
}

TEST(PictureTool, PhotographLikePictureIsQuantisedWithASmallError) {
  const std::vector<uint8_t> rgb = photographLike();
  struct Case {
    std::vector<std::string> options;
    double most;
  };
  // Dithering gets the looser bound: it moves single pixels away from their nearest colour to keep
  // the average of an area, which raises the error measured pixel by pixel.
  for (const Case& k : {Case{{}, 6.0}, Case{{"--dither"}, 8.0}}) {
    TempFolder folder;
    writeRgbPng(folder.file("in.png"), 320, 200, rgb);
    std::vector<std::string> args = k.options;
    args.push_back(folder.file("in.png"));
    args.push_back(folder.file("title.dat"));
    const ProgramRun run = runProgramOfBuild("zebranium-picture", args);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto s = decodeAsTheShowDoes(folder.file("title.dat"));
    const double error = meanError(*s, rgb);
    RecordProperty(k.options.empty() ? "meanError" : "meanErrorDithered", std::to_string(error));
    // The grain alone is 3 on average and no 256 colours follow it.
    EXPECT_GT(error, 2.0);
    // The lower bound above guards the measurement itself: an error near zero would mean that the
    // comparison, not the quantiser, had gone wrong.
    EXPECT_LT(error, k.most);
    // What the tool measured against its chosen colours is what the DAC shows.
    EXPECT_NEAR(reportedError(run.out), error, 0.006) << run.out;
  }
}

TEST(PictureTool, ColoursAreChosenAmongTheDacsOwn) {
  // Rounding after quantising would shift every chosen colour by up to 2 of
  // 255 and dithering would then spread errors the DAC never shows.
  FramedPicture picture;
  const std::vector<uint8_t> rgb = photographLike();
  // Fills the frame by hand, opaque everywhere, so that the conversion is tested without reading
  // or framing a picture.
  for (size_t i = 0; i < 64000; ++i) {
    std::copy_n(&rgb[i * 3], 3, &picture.rgba[i * 4]);
    picture.rgba[i * 4 + 3] = 255;
  }
  for (const bool dither : {false, true}) {
    PictureOptions options;
    options.dither = dither;
    IndexedImage image;
    PictureReport report;
    std::string error;
    ASSERT_TRUE(convertPicture(picture, options, image, report, error)) << error;
    EXPECT_EQ(report.roundingDrift, 0) << "dither " << dither;
    // A drift of zero would be easy to reach with a handful of colours, so the palette must also
    // be well used.
    EXPECT_GT(report.coloursUsed, 200);
  }
}

TEST(PictureTool, EntriesKeepThePictureInsideItsRange) {
  const std::vector<uint8_t> rgb = photographLike();
  TempFolder folder;
  writeRgbPng(folder.file("in.png"), 320, 200, rgb);
  const std::string sprites = generatedFolder() + "/title6.dat";
  // The sprites' palette is decoded before the runs, as the reference for the entries that
  // --keep-palette has to leave alone.
  const auto six = decodeAsTheShowDoes(sprites);
  struct Case {
    std::vector<std::string> options;
    int first, last;
    bool keep;
  };
  // The ranges hold 156, 156 and 33 entries. Only the second case has a palette to keep; in the
  // others the entries outside the range must come out black.
  const std::vector<Case> cases = {
      {{"--entries", "100-255"}, 100, 255, false},
      {{"--entries", "100-255", "--keep-palette", sprites}, 100, 255, true},
      {{"--entries", "8-40", "--dither"}, 8, 40, false},
  };
  for (const Case& k : cases) {
    std::vector<std::string> args = k.options;
    args.push_back(folder.file("in.png"));
    args.push_back(folder.file("title.dat"));
    const ProgramRun run = runProgramOfBuild("zebranium-picture", args);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto s = decodeAsTheShowDoes(folder.file("title.dat"));
    int outside = 0;
    // Both ends belong to the range: with 100-255, indices 100 and 255 are inside and 99 is
    // counted as outside.
    for (uint8_t index : s->picture.pixels)
      outside += index < k.first || index > k.last ? 1 : 0;
    EXPECT_EQ(outside, 0) << run.out;
    for (int e = 0; e < 256; ++e) {
      if (e >= k.first && e <= k.last)
        continue;
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(s->component(e, c), k.keep ? six->component(e, c) : 0) << "entry " << e;
    }
    const double error = meanError(*s, rgb);
    EXPECT_GT(error, 2.0) << run.out;
    // Fewer colours allow a larger error: the 156-entry ranges must stay under 7.5, the 33 entries
    // of 8-40 under 14.
    EXPECT_LT(error, k.last - k.first + 1 > 64 ? 7.5 : 14.0) << run.out;
    EXPECT_NEAR(reportedError(run.out), error, 0.006) << run.out;
  }
}

TEST(PictureTool, KeepPaletteAloneMapsOntoThatPaletteAsItStands) {
  const std::vector<uint8_t> rgb = photographLike();
  TempFolder folder;
  writeRgbPng(folder.file("in.png"), 320, 200, rgb);
  const std::string from = generatedFolder() + "/title1.dat";
  const auto one = decodeAsTheShowDoes(from);
  const ProgramRun run = runProgramOfBuild(
      "zebranium-picture", {"--keep-palette", from, folder.file("in.png"), folder.file("t.dat")});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto s = decodeAsTheShowDoes(folder.file("t.dat"));
  // Without --entries no part of the palette is free to change, so all 256 * 3 components must
  // match the file it came from.
  for (int i = 0; i < 768; ++i)
    ASSERT_EQ(s->palette.components[i], one->palette.components[i]) << "component " << i;
  // Each pixel takes the nearest of that palette's colours, or close to it.
  double worstExtra = 0;
  // Samples about 1730 pixels to keep the full search of 256 entries affordable. 37 shares no
  // factor with the row length of 320, so the samples wander over all columns instead of staying
  // in a few.
  for (int i = 0; i < 64000; i += 37) {
    // Straight-line distance in 8-bit RGB between the source pixel and a palette entry as the DAC
    // shows it.
    auto distance = [&](int entry) {
      double d = 0;
      for (int c = 0; c < 3; ++c) {
        const double diff = shown(one->component(entry, c)) - rgb[static_cast<size_t>(i * 3 + c)];
        d += diff * diff;
      }
      return std::sqrt(d);
    };
    double best = 1e9;
    for (int e = 0; e < 256; ++e)
      best = std::min(best, distance(e));
    // Measures how much farther the chosen entry lies than the best one, not its distance as such,
    // since a foreign palette may have nothing near a colour. A best of 30 and a choice at 34
    // count as 4.
    worstExtra = std::max(worstExtra, distance(s->picture.pixels[i]) - best);
  }
  EXPECT_LT(worstExtra, 12.0);
}

TEST(PictureTool, SeeThroughPixelsBecomeEntryZeroForTheSpriteStamps) {
  // A 640 x 300 sprite sheet: its left half clear, its right half opaque
  // colours; fitted into 125 rows from row 37.5 on, bars above and below.
  std::vector<uint8_t> rgba(640 * 300 * 4, 0);
  // Only the right half is written; the left keeps its zeros, alpha included, and so is clear. The
  // values stay within a byte: red reaches 639 / 3 = 213 and green 299 / 2 + 50 = 199.
  for (int y = 0; y < 300; ++y)
    for (int x = 320; x < 640; ++x) {
      uint8_t* p = &rgba[static_cast<size_t>((y * 640 + x) * 4)];
      p[0] = static_cast<uint8_t>(x / 3);
      p[1] = static_cast<uint8_t>(y / 2 + 50);
      p[2] = 200;
      p[3] = 255;
    }
  TempFolder folder;
  std::FILE* file = std::fopen(folder.file("sheet.png").c_str(), "wb");
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, 640, 300, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < 300; ++y)
    png_write_row(png, &rgba[static_cast<size_t>(y * 640 * 4)]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);

  // The range 8-99 leaves entry 0 out, so that index can only mean a clear pixel or a bar. The
  // tool refuses --see-through when the range includes entry 0, as the last test checks.
  const ProgramRun run =
      runProgramOfBuild("zebranium-picture", {"--see-through", "--entries", "8-99",
                                              folder.file("sheet.png"), folder.file("t.dat")});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto s = decodeAsTheShowDoes(folder.file("t.dat"));
  int wrong = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      // The sheet is halved in width, so its opaque half starts at column 320 / 2 = 160. Its 125
      // rows are 37 to 161, which leaves 37 rows of bar above and 38 below.
      const bool opaque = y >= 37 && y <= 161 && x >= 160;
      const uint8_t e = s->index(x, y);
      // Checked both ways: an opaque pixel must take an entry of the range, and anything clear,
      // bars included, must be entry 0.
      wrong += opaque ? (e >= 8 && e <= 99 ? 0 : 1) : (e == 0 ? 0 : 1);
    }
  EXPECT_EQ(wrong, 0) << run.out;
  EXPECT_LT(reportedError(run.out), 4.0) << run.out;
}

TEST(PictureTool, FramingFitsFillsOrStretchesForAFourByThreeScreen) {
  // White pictures: where the picture lies is white, bars are black.
  struct Case {
    int width, height;
    const char* framing;
    // Columns and rows are inclusive. The fitted portrait is 300 * 0.4 = 120 columns wide, and
    // (320 - 120) / 2 = 100 puts it at columns 100 to 219; the 150 rows of the 16:9 picture start
    // at (200 - 150) / 2 = 25.
    int firstColumn, lastColumn, firstRow, lastRow;
  };
  const std::vector<Case> cases = {
      // 16:9 on 320 x 240 square units: 320 x 180 units, 150 rows of 1.2.
      {640, 360, "--fit", 0, 319, 25, 174},
      {640, 360, "--fill", 0, 319, 0, 199},
      {640, 360, "--stretch", 0, 319, 0, 199},
      // 4:3 covers the screen exactly.
      {800, 600, "--fit", 0, 319, 0, 199},
      // Portrait 1:2: 96 x 240 units... 0.4 units a pixel: 120 columns.
      {300, 600, "--fit", 100, 219, 0, 199},
      {300, 600, "--fill", 0, 319, 0, 199},
  };
  for (const Case& k : cases) {
    TempFolder folder;
    writeRgbPng(folder.file("in.png"), k.width, k.height,
                std::vector<uint8_t>(static_cast<size_t>(k.width * k.height * 3), 255));
    const ProgramRun run = runProgramOfBuild(
        "zebranium-picture", {k.framing, folder.file("in.png"), folder.file("t.dat")});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto s = decodeAsTheShowDoes(folder.file("t.dat"));
    int wrong = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        const bool inside =
            x >= k.firstColumn && x <= k.lastColumn && y >= k.firstRow && y <= k.lastRow;
        const uint8_t e = s->index(x, y);
        // Compares the colour behind the index, since the tool may give white and black any entry.
        // Only full white or full black passes, so an edge blended into its bar counts as wrong.
        // Green alone is enough for these two colours.
        wrong += s->component(e, 1) == (inside ? 63 : 0) ? 0 : 1;
      }
    EXPECT_EQ(wrong, 0) << k.width << "x" << k.height << " " << k.framing << ": " << run.out;
  }
}

TEST(PictureTool, UnreadablePicturesAndUnmetOptionsExitWithStatusTwo) {
  TempFolder folder;
  writeRgbPng(folder.file("ok.png"), 32, 20, std::vector<uint8_t>(32 * 20 * 3, 90));
  folder.write("text.png", std::string("not a picture at all\n"));
  std::vector<uint8_t> cut = readFileBytes(folder.file("ok.png"));
  // Half the file still begins with the PNG signature, so it is recognised as a PNG and refused
  // for ending early, unlike text.png, which is refused for its kind.
  cut.resize(cut.size() / 2);
  folder.write("cut.png", cut);
  // Both a text and too short for a title picture; the case below expects it to be named as a text
  // file.
  folder.write("short.dat", std::string(100, 'x'));
  const std::string ok = folder.file("ok.png");
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  // The ranges fail for different reasons: 5-3 runs backwards, 0-256 passes the last entry 255,
  // abc holds no numbers, and 7-7 is a range but leaves a single colour. The --see-through case
  // names no range, so entry 0 is not kept free.
  const std::vector<Case> cases = {
      {{folder.file("text.png"), "t.dat"}, "text.png: a text file, not a PNG or JPEG picture"},
      {{folder.file("cut.png"), "t.dat"},
       "cut.png: the file ends before its picture does (cut short)"},
      {{folder.file("none.png"), "t.dat"}, "No such file"},
      {{"--entries", "5-3", ok, "t.dat"}, "is not a range"},
      {{"--entries", "0-256", ok, "t.dat"}, "is not a range"},
      {{"--entries", "abc", ok, "t.dat"}, "--entries takes two entry numbers"},
      {{"--entries", "7-7", ok, "t.dat"}, "at least two entries"},
      {{"--keep-palette", folder.file("none.dat"), ok, "t.dat"}, "none.dat: No such file"},
      {{"--keep-palette", folder.file("short.dat"), ok, "t.dat"},
       "short.dat: a text file, not a title picture"},
      {{"--fit", "--fill", ok, "t.dat"}, "only one of"},
      {{"--see-through", ok, "t.dat"}, "needs entry 0 outside --entries"},
      {{ok}, "one picture and one output file"},
      {{"--sharpen", ok, "t.dat"}, "unknown option --sharpen"},
  };
  for (const Case& k : cases) {
    // The cases name their output as plain t.dat, so the folder is passed along for the run and
    // the file is looked for there afterwards.
    const ProgramRun run = runProgramOfBuild("zebranium-picture", k.args, folder.path());
    EXPECT_EQ(run.status, 2) << k.says;
    EXPECT_NE(run.err.find(k.says), std::string::npos) << run.err;
    // A refused run must leave no output behind. The folder is shared by all cases, so a file left
    // by one would fail those after it too.
    EXPECT_FALSE(std::ifstream(folder.file("t.dat")).good()) << k.says;
  }
}

} // namespace
