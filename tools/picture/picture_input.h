// SPDX-License-Identifier: GPL-2.0-or-later
// Reading a picture row by row: a PNG (true colour, grey, with or without
// alpha, or indexed, plain or interlaced) or a JPEG (colour, grey or CMYK,
// baseline or progressive), told apart by their bytes, whatever the file's
// name. Nothing the size of the picture is held for a PNG or a baseline
// JPEG: each row goes to a sink as it is decoded, so memory follows the
// width.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// What a picture may claim before it is refused, checked before anything the
// size of a row is allocated: the pixels on each side, a budget of pixels in
// all; for a PNG a cap on the memory one ancillary chunk (a profile, a
// compressed text) may take, with a cap on how many of them are kept; for a
// JPEG the memory its decoder may take (a progressive one holds the whole
// picture's coefficients).
struct PictureLimits {
  uint32_t maxSide = 16384;
  uint64_t maxPixels = uint64_t{16384} * 16384;
  size_t maxChunkBytes = size_t{1} << 20;
  uint32_t maxChunks = 128;
  size_t maxDecoderBytes = size_t{512} << 20;
};

struct SourcePicture {
  const char* format = ""; // "PNG" or "JPEG"
  int width = 0;
  int height = 0;
  bool interlaced = false; // a PNG's passes
  // Only for indexed files: the file's palette (8 bits a component; entries
  // past the file's own are black).
  bool indexed = false;
  std::array<std::array<uint8_t, 3>, 256> palette{};
  int paletteEntries = 0;
};

// Where the pixels go, each exactly once, RGBA with 8 bits a component. A
// plain file gives whole rows in order (first 0, step 1, count width); an
// interlaced PNG gives, pass by pass, the pixels of one pass on one row: at
// columns first, first + step, ... For an indexed file the palette indices
// come along, else indices is null.
class PictureRowSink {
public:
  virtual ~PictureRowSink() = default;
  // Once the header is read and found within the limits, before any pixel.
  virtual void begin(const SourcePicture& picture) = 0;
  virtual void pixels(int y, int first, int step, int count, const uint8_t* rgba,
                      const uint8_t* indices) = 0;
};

// False with "PATH: reason" when the file is neither a PNG nor a JPEG (the
// reason then names what it is, when its bytes tell), cannot be read as one,
// or claims more than the limits allow. The file is opened as the show
// opens its own: only a regular file.
bool readPicture(const std::string& path, const PictureLimits& limits, PictureRowSink& sink,
                 SourcePicture& picture, std::string& error);

// What the limits let through, for a refusal: "pictures up to N pixels a
// side and M pixels in all are read".
std::string pictureLimitsText(const PictureLimits& limits);
