// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/common/pcx_file.h"

#include <algorithm>

#include "tools/common/file_kind.h"

namespace {

void put16(std::vector<uint8_t>& out, size_t at, int value) {
  out[at] = static_cast<uint8_t>(value & 0xFF);
  out[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

int get16(const std::vector<uint8_t>& in, size_t at) {
  return in[at] | (in[at + 1] << 8);
}

// Six bits spread over eight: 32 becomes 130 and 63 becomes 255, and both come back after >> 2.
// Values above 63 are clamped first, as their top bits would be lost in the shift.
uint8_t widen(uint8_t component) {
  const uint8_t c = component > 63 ? 63 : component;
  return static_cast<uint8_t>((c << 2) | (c >> 4));
}

} // namespace

std::vector<uint8_t> encodePcx(const IndexedImage& image) {
  std::vector<uint8_t> out(128, 0);
  out[0] = 10; // ZSoft
  out[1] = 5;  // version 3.0 with a 256-colour palette
  out[2] = 1;  // run-length encoding
  out[3] = 8;  // bits per pixel
  // The header holds the last column and row, not the size: 320 is written as 319. The left and
  // top edges at 4 and 6 stay 0.
  put16(out, 8, image.width - 1);
  put16(out, 10, image.height - 1);
  put16(out, 12, 320); // resolution, dots per inch in name only
  put16(out, 14, 200);
  out[65] = 1;                 // planes
  put16(out, 66, image.width); // even for every width we write
  put16(out, 68, 1);           // colour palette

  // Runs never cross a row end, so any PCX reader decodes the rows the same.
  for (int y = 0; y < image.height; ++y) {
    int x = 0;
    while (x < image.width) {
      const uint8_t value = image.at(x, y);
      int run = 1;
      // A run stops at 63 because the count has only the low six bits of its byte.
      while (x + run < image.width && run < 63 && image.at(x + run, y) == value)
        ++run;
      // A byte of 0xC0 or more reads as a count, so even a single pixel of such a value needs a
      // run of one: 0xC5 is written as 0xC1 0xC5.
      if (run > 1 || value >= 0xC0) {
        out.push_back(static_cast<uint8_t>(0xC0 | run));
        out.push_back(value);
      } else {
        out.push_back(value);
      }
      x += run;
    }
  }
  // The marker that titleFileFault looks for just before the palette.
  out.push_back(12);
  for (const Rgb& c : image.palette) {
    out.push_back(widen(c.r));
    out.push_back(widen(c.g));
    out.push_back(widen(c.b));
  }
  return out;
}

bool decodePcx(const std::vector<uint8_t>& bytes, IndexedImage& image) {
  // 769 is the marker and the palette. The size test comes first, so the fixed header offsets are
  // in range and paletteAt - 128 below cannot wrap.
  if (bytes.size() < 128 + 769 || bytes[0] != 10 || bytes[3] != 8 || bytes[65] != 1)
    return false;
  const int width = get16(bytes, 8) - get16(bytes, 4) + 1;
  const int height = get16(bytes, 10) - get16(bytes, 6) + 1;
  // The bytes per row must equal the width: the loop below fills the picture as one stream and
  // skips no padding.
  if (width <= 0 || height <= 0 || get16(bytes, 66) != width)
    return false;
  const size_t paletteAt = bytes.size() - 768;
  // A run of two bytes makes at most 63 pixels: a header that promises more
  // than the bytes can hold is refused before anything is allocated.
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  // For 320x200 that is 64000 pixels, so at least 1016 bytes must lie between the header and the
  // palette.
  if (pixels > 63 * (paletteAt - 128))
    return false;
  image.width = width;
  image.height = height;
  image.pixels.assign(pixels, 0);
  size_t at = 128;
  size_t filled = 0;
  while (filled < image.pixels.size()) {
    // Reaching the palette with pixels still to fill is a failure; by then image has its new size
    // and part of its pixels, so a caller must not use it after false.
    if (at >= paletteAt)
      return false;
    const uint8_t code = bytes[at++];
    size_t count = 1;
    uint8_t value = code;
    if (code >= 0xC0) {
      if (at >= paletteAt)
        return false;
      count = code & 0x3Fu;
      value = bytes[at++];
    }
    // The second test cuts off a run that would pass the last pixel. A count of 0 writes nothing
    // but still uses up its two bytes.
    for (size_t i = 0; i < count && filled < image.pixels.size(); ++i)
      image.pixels[filled++] = value;
  }
  for (int i = 0; i < 256; ++i) {
    image.palette[static_cast<size_t>(i)] = {
        static_cast<uint8_t>(bytes[paletteAt + 3 * i] >> 2),
        static_cast<uint8_t>(bytes[paletteAt + 3 * i + 1] >> 2),
        static_cast<uint8_t>(bytes[paletteAt + 3 * i + 2] >> 2)};
  }
  return true;
}

std::string titleFileFault(const std::vector<uint8_t>& bytes) {
  constexpr size_t HEADER = 128;
  constexpr size_t PALETTE = 768;
  const bool pcxHeader = bytes.size() >= HEADER && bytes[0] == 10 && bytes[2] == 1 && bytes[3] == 8;
  // Tested ahead of the general header check so that the message can name the bit depth.
  if (bytes.size() >= HEADER && bytes[0] == 10 && bytes[2] == 1 && bytes[3] != 8)
    return "a PCX of " + std::to_string(bytes[3]) + " bits a pixel, not a 256-colour title picture";
  if (!pcxHeader) {
    const std::string kind = fileKindOf(bytes.data(), std::min(bytes.size(), FILE_KIND_HEAD_BYTES));
    // A file recognised as something else is named as that however short it is; only unknown bytes
    // or a cut-off PCX are called too short.
    if (bytes.size() < HEADER + PALETTE && (kind.empty() || kind == "a title picture (PCX)"))
      return "too short to be a title picture (" + std::to_string(bytes.size()) +
             " bytes; one holds a 128-byte header and a 768-byte palette at least)";
    if (kind.empty() || kind == "a title picture (PCX)")
      return "not a title picture (a 256-colour PCX file)";
    return kind + ", not a title picture (a 256-colour PCX file)";
  }
  // The extra byte is the marker; with it the marker's index below cannot fall inside the header.
  if (bytes.size() < HEADER + PALETTE + 1)
    return "too short to be a title picture (" + std::to_string(bytes.size()) +
           " bytes; one holds a 128-byte header and a 768-byte palette at least)";
  if (bytes[65] != 1)
    return "a PCX of " + std::to_string(bytes[65]) +
           " colour planes, not a 256-colour title picture";
  // The edges are inclusive, so equal ones still make a picture one pixel wide or high.
  if (get16(bytes, 8) < get16(bytes, 4) || get16(bytes, 10) < get16(bytes, 6))
    return "a PCX header without a picture (its right or bottom edge before its left or top)";
  if (bytes[bytes.size() - PALETTE - 1] != 12)
    return "a PCX without a 256-colour palette at its end (no marker 12 before the last 768 "
           "bytes)";
  return "";
}
