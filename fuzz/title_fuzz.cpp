// SPDX-License-Identifier: GPL-2.0-or-later
// A title picture file through the decoder. The width (Xmax + 1) is bounded
// to 336 so that each run stays fast (decoding stops after row 199, but a
// row can be 65536 pixels wide); 336 still leaves columns to drop past 320.
// Built with TITLE_FUZZ_ANY_WIDTH, the width is the file's own.
#include <cstring>
#include <vector>

#include "display/title_pictures.h"
#include "fuzz_input.h"

#ifndef TITLE_FUZZ_ANY_WIDTH
namespace {
constexpr unsigned MAX_XMAX = 335;
} // namespace
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
#ifndef TITLE_FUZZ_ANY_WIDTH
  if (bytes.size() >= 10) {
    const unsigned xmax = (bytes[8] | bytes[9] << 8) % (MAX_XMAX + 1);
    bytes[8] = static_cast<uint8_t>(xmax & 0xFF);
    bytes[9] = static_cast<uint8_t>(xmax >> 8);
  }
#endif
  static Picture picture;
  static Palette palette;
  decodeTitlePicture(picture, palette, inputAsFile(bytes.data(), bytes.size()));
  return 0;
}
