// SPDX-License-Identifier: GPL-2.0-or-later
// The seven title pictures: 256-colour PCX files decoded at start-up into
// 320x200 pictures and their palettes.
#include "display/title_pictures.h"

#include <cstdio>
#include <new>

#include "platform/pc/pc.h"

Picture* titlePictures[TITLE_PICTURE_COUNT + 1] = {};
Palette* titlePalettes[TITLE_PICTURE_COUNT + 1] = {};
char titlePictureError[160] = {};

namespace {

constexpr long HEADER_BYTES = 128;
constexpr long HEADER_READ_BYTES = 12;
constexpr uint8_t RUN_CODE = 0xC0;
constexpr uint8_t RUN_COUNT_MASK = 0x3F;
// As shown: cut-title-reads-0xff (a cut picture ends in colour 255)
// Past the end of the file every byte reads as 0xFF: a run of 63 pixels of
// colour 255, so a cut file ends in that colour.
constexpr uint8_t PAST_END_BYTE = 0xFF;

uint8_t readByte(std::FILE* file) {
  const int b = std::fgetc(file);
  return b == EOF ? PAST_END_BYTE : static_cast<uint8_t>(b);
}

void noteFailure(const char* fileName, const char* reason) {
  std::snprintf(titlePictureError, sizeof titlePictureError, "%s: %s", fileName, reason);
}

// Where the next decoded pixel goes. Rows are Xmax + 1 wide; pixels that
// fall outside 320x200 are decoded and dropped.
struct PixelCursor {
  Picture* picture;
  uint32_t xmax;
  uint32_t ymax;
  uint32_t x;
  uint32_t y;
};

bool pictureComplete(const PixelCursor& at) {
  // Rows below 199 cannot be stored, so decoding them would only drop them.
  return at.y > at.ymax || at.y >= static_cast<uint32_t>(SCREEN_HEIGHT);
}

void storePixel(PixelCursor& at, uint8_t value) {
  if (at.x < static_cast<uint32_t>(SCREEN_WIDTH))
    at.picture->pixels[at.y * static_cast<uint32_t>(SCREEN_WIDTH) + at.x] = value;
  if (++at.x > at.xmax) {
    at.x = 0;
    ++at.y;
  }
}

} // namespace

// A file that cannot be opened or is no regular file, or that cannot even hold the header and the
// palette, gives -1 and leaves the reason in titlePictureError; otherwise the
// result of closing the file.
int decodeTitlePicture(Picture& picture, Palette& palette, const char* fileName) {
  const char* reason = nullptr;
  std::FILE* file = fileOpenRead(fileName, reason);
  if (!file) {
    noteFailure(fileName, reason);
    return -1;
  }
  uint8_t header[HEADER_READ_BYTES] = {};
  const size_t headerRead = std::fread(header, 1, sizeof header, file);
  long length = -1;
  if (std::fseek(file, 0, SEEK_END) == 0)
    length = std::ftell(file);
  if (headerRead != sizeof header || length < HEADER_BYTES + PALETTE_BYTES) {
    noteFailure(fileName, "File too short for a title picture");
    std::fclose(file);
    return -1;
  }

  // As shown: palette-marker-unchecked (the last 768 bytes, whatever byte 12 says)
  std::fseek(file, -static_cast<long>(PALETTE_BYTES), SEEK_END);
  const size_t paletteRead = std::fread(palette.components, 1, PALETTE_BYTES, file);
  for (size_t i = 0; i < paletteRead; ++i)
    palette.components[i] = static_cast<uint8_t>(palette.components[i] >> 2);

  PixelCursor at = {&picture, static_cast<uint32_t>(header[8] | (header[9] << 8)),
                    static_cast<uint32_t>(header[10] | (header[11] << 8)), 0, 0};
  std::fseek(file, HEADER_BYTES, SEEK_SET);
  while (!pictureComplete(at)) {
    const uint8_t b = readByte(file);
    if (b >= RUN_CODE) {
      const int count = b & RUN_COUNT_MASK;
      const uint8_t value = readByte(file);
      for (int k = 0; k < count && !pictureComplete(at); ++k)
        storePixel(at, value);
    } else {
      storePixel(at, b);
    }
  }
  return std::fclose(file);
}

uint8_t preloadTitlePictures() {
  titlePictureError[0] = '\0';
  for (int n = 1; n <= TITLE_PICTURE_COUNT; ++n) {
    // Fresh buffers start black, so a narrow picture leaves black columns.
    titlePictures[n] = new (std::nothrow) Picture();
    if (!titlePictures[n])
      return 1;
  }
  for (int n = 1; n <= TITLE_PICTURE_COUNT; ++n) {
    titlePalettes[n] = new (std::nothrow) Palette();
    if (!titlePalettes[n])
      return 1;
  }
  for (int n = 1; n <= TITLE_PICTURE_COUNT; ++n) {
    char fileName[16];
    std::snprintf(fileName, sizeof fileName, "title%d.dat", n);
    if (decodeTitlePicture(*titlePictures[n], *titlePalettes[n], fileName) < 0 &&
        titlePictureError[0] != '\0')
      return 1;
  }
  return 0;
}

void releaseTitlePicture(int slot) {
  if (slot < 1 || slot > TITLE_PICTURE_COUNT)
    return;
  delete titlePictures[slot];
  delete titlePalettes[slot];
  titlePictures[slot] = nullptr;
  titlePalettes[slot] = nullptr;
}
