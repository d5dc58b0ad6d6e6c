// Reading any PNG row by row: true colour, grey, with or without alpha, or
// indexed, plain or interlaced. Nothing the size of the picture is held: each
// row goes to a sink as it is decoded, so memory follows the width.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// What a PNG may claim before it is refused, checked before anything the
// size of a row is allocated: libpng's user limits on each side, a budget of
// pixels in all, and a cap on the memory one ancillary chunk (a profile, a
// compressed text) may take, with a cap on how many of them are kept.
struct PngLimits {
  uint32_t maxSide = 16384;
  uint64_t maxPixels = uint64_t{16384} * 16384;
  size_t maxChunkBytes = size_t{1} << 20;
  uint32_t maxChunks = 128;
};

struct PngPicture {
  int width = 0;
  int height = 0;
  bool interlaced = false;
  // Only for indexed files: the file's palette (8 bits a component; entries
  // past the file's own are black).
  bool indexed = false;
  std::array<std::array<uint8_t, 3>, 256> palette{};
  int paletteEntries = 0;
};

// Where the pixels go, each exactly once, RGBA with 8 bits a component. A
// plain file gives whole rows in order (first 0, step 1, count width); an
// interlaced one gives, pass by pass, the pixels of one pass on one row: at
// columns first, first + step, ... For an indexed file the palette indices
// come along, else indices is null.
class PngRowSink {
public:
  virtual ~PngRowSink() = default;
  // Once the header is read and found within the limits, before any pixel.
  virtual void begin(const PngPicture& picture) = 0;
  virtual void pixels(int y, int first, int step, int count, const uint8_t* rgba,
                      const uint8_t* indices) = 0;
};

// False with "PATH: reason" when the file cannot be read as a PNG or claims
// more than the limits allow. The file is opened as the show opens its own:
// only a regular file.
bool readPng(const std::string& path, const PngLimits& limits, PngRowSink& sink,
             PngPicture& picture, std::string& error);
