// SPDX-License-Identifier: GPL-2.0-or-later
// The picture tools read JPEG as well as PNG, told apart by their bytes, and
// name what they were given when it is neither; --keep-palette takes only a
// title picture as the show reads one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "display/title_pictures.h"
#include "display/types.h"
#include "support/generated_assets.h"
#include "support/test_machine.h"
#include "support/test_pictures.h"
#include "tools/picture/picture_framing.h"
#include "tools/picture/picture_input.h"

namespace {

// Runs the picture programs on pictures made here or taken from the fixtures, and checks the exit
// status, the words printed and the file written. The conversion test makes a JPEG and a PNG of
// one photo, decodes both title files with the show's own decoder and compares the colours they
// show. The memory test calls readPicture directly instead, because it has to set its own
// PictureLimits. The refusal tests expect status 2, a message naming the file, and an output
// folder left empty.
std::string fixture(const std::string& name) {
  return std::string(ZEBRANIUM_SOURCE_DIR) + "/tests/fixtures/picture/" + name;
}

struct Shown {
  Picture picture{};
  Palette palette{};
  // Widens a 6-bit palette level to 8 bits by repeating its top two bits at the bottom: 63 gives
  // 252 | 3 = 255 and 32 gives 128 | 2 = 130, so the ends of the scale land on 0 and 255. c must
  // be 0, 1 or 2, the place within the pixel's palette entry.
  int component(int pixel, int c) const {
    const int level = palette.components[picture.pixels[pixel] * 3 + c];
    return (level << 2) | (level >> 4);
  }
};

std::unique_ptr<Shown> decodeAsTheShowDoes(const std::string& path) {
  auto shown = std::make_unique<Shown>();
  // EXPECT, since ASSERT cannot be used in a function that returns a value: a failed decode is
  // recorded and the caller still gets a Shown to compare.
  EXPECT_EQ(decodeTitlePicture(shown->picture, shown->palette, path.c_str()), 0);
  return shown;
}

// Mean difference per component of two title pictures as the DAC shows them.
double shownDifference(const Shown& a, const Shown& b) {
  double total = 0;
  // Colours are compared, not indices, because the two files have palettes of their own and may
  // hold the same colour under different entries.
  for (int i = 0; i < 64000; ++i)
    for (int c = 0; c < 3; ++c)
      total += std::abs(a.component(i, c) - b.component(i, c));
  return total / (64000.0 * 3);
}

// Takes its picture by value, so the caller's colour photo stays as it was for the JPEG written
// from it.
RgbaPicture grey(RgbaPicture p) {
  for (size_t i = 0; i < p.rgba.size(); i += 4) {
    // The weights add up to 1000 and the 500 rounds to nearest: 200, 100, 50 gives 124200 + 500,
    // divided to 124. All three components are read before the first is overwritten, and alpha is
    // left alone.
    const auto y = static_cast<uint8_t>(
        (p.rgba[i] * 299 + p.rgba[i + 1] * 587 + p.rgba[i + 2] * 114 + 500) / 1000);
    p.rgba[i] = p.rgba[i + 1] = p.rgba[i + 2] = y;
  }
  return p;
}

// Each kind of JPEG becomes the title picture its PNG twin becomes, but for
// what the JPEG's own loss changed; the report says it was a JPEG.
TEST(JpegPictures, EveryKindConvertsAsItsPngTwinDoes) {
  const RgbaPicture photo = photographLikePicture(333, 211);
  struct Case {
    const char* what;
    JpegKind kind;
  };
  for (const Case& k :
       {Case{"baseline", JpegKind::Baseline}, Case{"progressive", JpegKind::Progressive},
        Case{"grey", JpegKind::Grey}, Case{"Adobe CMYK", JpegKind::AdobeCmyk}}) {
    SCOPED_TRACE(k.what);
    TempFolder folder;
    // The grey JPEG is written from the colour photo, so its twin has to be greyed first;
    // otherwise the lost colour would count as a difference.
    writeRgbaPng(folder.file("twin.png"), k.kind == JpegKind::Grey ? grey(photo) : photo);
    writeJpeg(folder.file("photo.jpg"), photo, 95, k.kind);
    const ProgramRun png =
        runProgramOfBuild("zebranium-picture", {folder.file("twin.png"), folder.file("png.dat")});
    ASSERT_EQ(png.status, 0) << png.err;
    const ProgramRun jpeg =
        runProgramOfBuild("zebranium-picture", {folder.file("photo.jpg"), folder.file("jpeg.dat")});
    ASSERT_EQ(jpeg.status, 0) << jpeg.err;
    // 333 x 211 scaled to 320 columns is 202.8 square units high, which at 1.2 units a row makes
    // 169 rows; the 31 rows left over put the top at 16.
    EXPECT_NE(jpeg.out.find("333x211 true colour (JPEG), fit at 0,16 320x169"), std::string::npos)
        << jpeg.out;
    EXPECT_EQ(png.out.find("JPEG"), std::string::npos) << png.out;
    const double difference = shownDifference(*decodeAsTheShowDoes(folder.file("png.dat")),
                                              *decodeAsTheShowDoes(folder.file("jpeg.dat")));
    RecordProperty(std::string("difference ") + k.what, std::to_string(difference));
    // On the 0 to 255 scale. The bound leaves room for the loss at quality 95 and for two palettes
    // chosen separately, while a wrong colour conversion such as inverted CMYK would go far past
    // it.
    EXPECT_LT(difference, 4.0);
  }
}

// The name says PNG and the bytes say JPEG; the report has to follow the bytes.
TEST(JpegPictures, AJpegNamedPngIsReadByItsBytes) {
  TempFolder folder;
  writeJpeg(folder.file("holiday.png"), photographLikePicture(120, 90));
  const ProgramRun run =
      runProgramOfBuild("zebranium-picture", {folder.file("holiday.png"), folder.file("t.dat")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("120x90 true colour (JPEG)"), std::string::npos) << run.out;
}

// A JPEG of one scan is decoded a band of rows at a time; one of several
// scans holds the whole picture's coefficients until its last scan, which
// the decoder's memory limit refuses before it is allocated.
TEST(JpegPictures, AProgressiveJpegPastTheDecodersMemoryIsRefused) {
  TempFolder folder;
  const RgbaPicture photo = photographLikePicture(1500, 1000);
  writeJpeg(folder.file("one-scan.jpg"), photo, 90, JpegKind::Baseline);
  writeJpeg(folder.file("scans.jpg"), photo, 90, JpegKind::Progressive);
  PictureLimits small;
  // 1 MiB is far below what the progressive file needs: 1500 x 1000 luminance coefficients of two
  // bytes each already take about 3 MB.
  small.maxDecoderBytes = size_t{1} << 20;
  struct Case {
    const char* file;
    PictureLimits limits;
    const char* says; // "" when read
  };
  // The first case shows that the small limit alone refuses nothing, and the last that the
  // progressive file is sound, so the refusal between them comes from the two together.
  const Case cases[] = {
      {"one-scan.jpg", small, ""},
      {"scans.jpg", small,
       "scans.jpg: a 1500x1000 JPEG of several scans needs more than 1 MiB to decode; save it as "
       "a baseline JPEG or a PNG"},
      {"scans.jpg", PictureLimits{}, ""},
  };
  for (const Case& k : cases) {
    PictureFramer framer(Framing::Fit);
    SourcePicture picture;
    std::string error;
    const bool read = readPicture(folder.file(k.file), k.limits, framer, picture, error);
    EXPECT_EQ(read, *k.says == '\0') << k.file << ": " << error;
    if (*k.says != '\0')
      EXPECT_NE(error.find(k.says), std::string::npos) << error;
    else
      EXPECT_EQ(picture.width, 1500) << k.file;
  }
}

// What is not a PNG or a JPEG is named for what it is, by both tools that
// read pictures; a cut or oversized JPEG is refused as a cut or oversized
// PNG is, and a picture that would frame to nothing is refused.
TEST(PictureRefusals, WhatIsNoPngOrJpegIsNamedByWhatItIs) {
  struct Case {
    const char* file;
    const char* says;
  };
  const std::string notRead = ", not a PNG or JPEG picture; save it as a PNG first";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"refused/a-gif.png", "a-gif.png: a GIF picture" + notRead},
      {"refused/a-bmp.bmp", "a-bmp.bmp: a BMP picture" + notRead},
      {"refused/notes.txt", "notes.txt: a text file" + notRead},
      {"refused/empty.png", "empty.png: an empty file" + notRead},
      {"refused/random.bin", "random.bin: not a PNG or JPEG picture; save it as a PNG first"},
      {"not-a-title/pcx-4-bits.dat", "pcx-4-bits.dat: a title picture (PCX)" + notRead},
      {"refused/cut-short.jpg", "cut-short.jpg: the file ends before its picture does (cut short)"},
      {"refused/cut-in-its-rows.jpg",
       "cut-in-its-rows.jpg: the file ends before its picture does (cut short)"},
      // Cut, and given back its end marker: once taken as a whole picture.
      {"refused/scan-missing.jpg",
       "scan-missing.jpg: the picture's data ends before its last row (cut short)"},
      {"refused/scan-cut-before-its-end.jpg",
       "scan-cut-before-its-end.jpg: the picture's data ends before its last row (cut short)"},
      // Once "Read Error".
      {"refused/cut-short.png", "cut-short.png: the file ends before its picture does (cut short)"},
      // Once an empty title with status 0.
      {"refused/wide-16384x1.png",
       "wide-16384x1.png: a 16384x1 picture frames to 320x0 pixels, less than one pixel high; "
       "crop it, or frame it with --fill or --stretch"},
      {"refused/declared-20000.jpg",
       "declared-20000.jpg: 20000x40 pixels; pictures up to 16384 pixels a side and 268435456 "
       "pixels in all are read"},
  };
  for (const auto& [file, says] : cases) {
    TempFolder folder;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"zebranium-picture", fixture(file), folder.file("t.dat")},
          std::vector<std::string>{"zebranium-sprites", fixture(file), folder.file("5.dat"),
                                   folder.file("6.dat")}}) {
      SCOPED_TRACE(args[0] + " " + file);
      const ProgramRun run =
          runProgramOfBuild(args[0], std::vector<std::string>(args.begin() + 1, args.end()));
      EXPECT_EQ(run.status, 2) << run.err;
      EXPECT_NE(run.err.find(says), std::string::npos) << run.err;
      EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    }
  }
}

// The picture to convert is a good PNG in each case, so the refusal can only come from the file
// given to --keep-palette.
TEST(KeepPalette, RefusesWhatIsNoTitlePicture) {
  const std::string hint = "; --keep-palette takes a title file such as the show's title5.dat";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain-64x40.png",
       "plain-64x40.png: a PNG picture, not a title picture (a 256-colour PCX file)" + hint},
      {"not-a-title/photo.jpg",
       "photo.jpg: a JPEG picture, not a title picture (a 256-colour PCX file)" + hint},
      {"refused/notes.txt",
       "notes.txt: a text file, not a title picture (a 256-colour PCX file)" + hint},
      {"refused/empty.png",
       "empty.png: an empty file, not a title picture (a 256-colour PCX file)" + hint},
      {"not-a-title/short.dat",
       "short.dat: too short to be a title picture (600 bytes; one holds a 128-byte header and "
       "a 768-byte palette at least)" +
           hint},
      {"not-a-title/pcx-4-bits.dat",
       "pcx-4-bits.dat: a PCX of 4 bits a pixel, not a 256-colour title picture" + hint},
      {"not-a-title/pcx-three-planes.dat",
       "pcx-three-planes.dat: a PCX of 3 colour planes, not a 256-colour title picture" + hint},
      {"not-a-title/pcx-no-palette-marker.dat",
       "pcx-no-palette-marker.dat: a PCX without a 256-colour palette at its end (no marker 12 "
       "before the last 768 bytes)" +
           hint},
  };
  for (const auto& [file, says] : cases) {
    SCOPED_TRACE(file);
    TempFolder folder;
    const ProgramRun run = runProgramOfBuild(
        "zebranium-picture", {"--keep-palette", fixture(file), "--entries", "100-255",
                              fixture("plain-64x40.png"), folder.file("t.dat")});
    EXPECT_EQ(run.status, 2) << run.err;
    // Cuts the short name off the expected text and puts the program and the full path in front.
    // For "notes.txt: a text file" the colon is at 9, so the text is taken from 11 on, past the
    // colon and the space.
    EXPECT_NE(run.err.find("zebranium-picture: " + fixture(file) + ": " +
                           says.substr(says.find(':') + 2)),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
  }
  // The show's own title picture is one.
  TempFolder folder;
  // The same options with a real title file must succeed, which shows that the refusals above are
  // due to the files and not to the way the options are given.
  const ProgramRun run = runProgramOfBuild(
      "zebranium-picture", {"--keep-palette", generatedFolder() + "/title5.dat", "--entries",
                            "100-255", fixture("plain-64x40.png"), folder.file("t.dat")});
  EXPECT_EQ(run.status, 0) << run.err;
}

} // namespace
