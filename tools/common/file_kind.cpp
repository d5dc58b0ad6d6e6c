// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/common/file_kind.h"

#include <cstring>

namespace {

// Names a file's kind from its first bytes. fileKindOf tries one signature after another and
// returns at the first match, or an empty string if none fits. looksLikeText has to come last,
// since several signatures are themselves printable text. Each test checks the size before it
// reads, so a short head just fails to match. Signatures passed to startsWith are measured with
// strlen and so cannot hold a zero byte.
bool startsWith(const uint8_t* head, size_t size, const char* magic, size_t at = 0) {
  const size_t n = std::strlen(magic);
  return size >= at + n && std::memcmp(head + at, magic, n) == 0;
}

// Printable ASCII, white space and whole UTF-8 sequences (the last may be
// cut off by the end of the bytes looked at): what a text file (an OBJ
// model, a note, a command stream of letters) is made of.
bool looksLikeText(const uint8_t* head, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    const uint8_t b = head[i];
    if (b >= 0x80) {
      const size_t follow = (b & 0xE0) == 0xC0   ? 1
                            : (b & 0xF0) == 0xE0 ? 2
                            : (b & 0xF8) == 0xF0 ? 3
                                                 : 0;
      // Refuses stray continuation bytes, the lead bytes C0 and C1, which only begin overlong
      // forms, and leads above F4, which lie past the end of Unicode.
      if (follow == 0 || b == 0xC0 || b == 0xC1 || b > 0xF4)
        return false;
      for (size_t k = 1; k <= follow && i + k < size; ++k)
        if ((head[i + k] & 0xC0) != 0x80)
          return false;
      // Skips the continuation bytes and the loop steps over the lead: E2 82 AC moves i by 3. A
      // cut sequence carries i past size, which ends the loop.
      i += follow;
      continue;
    }
    const bool space = b == '\n' || b == '\r' || b == '\t' || b == '\f';
    if (!space && (b < 0x20 || b == 0x7F))
      return false;
  }
  return true;
}

} // namespace

std::string fileKindOf(const uint8_t* head, size_t size) {
  if (size == 0)
    return "an empty file";
  if (startsWith(head, size, "\x89PNG\r\n\x1a\n"))
    return "a PNG picture";
  if (size >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF)
    return "a JPEG picture";
  if (startsWith(head, size, "GIF87a") || startsWith(head, size, "GIF89a"))
    return "a GIF picture";
  // Two letters could also begin a plain text, so a whole 14-byte file header is asked for.
  if (startsWith(head, size, "BM") && size >= 14)
    return "a BMP picture";
  // RIFF also holds other formats, such as WAV, so the form name at byte 8 decides.
  if (startsWith(head, size, "RIFF") && startsWith(head, size, "WEBP", 8))
    return "a WebP picture";
  if (size >= 4 && ((head[0] == 'I' && head[1] == 'I' && head[2] == '*' && head[3] == 0) ||
                    (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && head[3] == '*')))
    return "a TIFF picture";
  if (startsWith(head, size, "ftypavif", 4) || startsWith(head, size, "ftypheic", 4) ||
      startsWith(head, size, "ftypmif1", 4))
    return "an AVIF or HEIF picture";
  if (startsWith(head, size, "qoif"))
    return "a QOI picture";
  if (size >= 2 && head[0] == 0xFF && head[1] == 0x0A)
    return "a JPEG XL picture";
  if (size >= 4 && head[0] == 0x0A && head[1] <= 5 && head[2] == 1 &&
      (head[3] == 1 || head[3] == 2 || head[3] == 4 || head[3] == 8))
    return "a title picture (PCX)";
  if (startsWith(head, size, "%PDF"))
    return "a PDF document";
  if (startsWith(head, size, "PK\x03\x04"))
    return "a zip archive";
  if (size >= 2 && head[0] == 0x1F && head[1] == 0x8B)
    return "a gzip archive";
  if (size >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '7' &&
      (head[2] == '\n' || head[2] == ' ' || head[2] == '\r' || head[2] == '\t'))
    return "a Netpbm picture";
  if (startsWith(head, size, "<svg") || startsWith(head, size, "<?xml"))
    return "an SVG or XML file";
  if (looksLikeText(head, size))
    return "a text file";
  return "";
}
