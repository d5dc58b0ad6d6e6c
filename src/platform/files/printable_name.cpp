// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/files/printable_name.h"

#include <cstdint>
#include <cstdio>

namespace {

// Rewrites a name so that it can be shown without acting on the terminal. printableName walks the
// bytes: plain ASCII is copied, higher bytes go through decodeUtf8 and invisible, and whatever is
// refused ends in escapeByte.
void escapeByte(std::string& out, unsigned char byte) {
  switch (byte) {
  case '\t':
    out += "\\t";
    return;
  case '\n':
    out += "\\n";
    return;
  case '\r':
    out += "\\r";
    return;
  default:
    break;
  }
  // Room for a backslash, x, two digits and the terminator.
  char text[5];
  std::snprintf(text, sizeof text, "\\x%02X", byte);
  out += text;
}

// The length of the UTF-8 sequence at `at` and its code point, or 0 when
// the bytes are no UTF-8 (overlong forms and surrogates included).
size_t decodeUtf8(const std::string& s, size_t at, uint32_t& point) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(at);
  size_t length = 0;
  uint32_t least = 0;
  // C0 and C1 could only begin overlong forms, and leads above F4 only points past 0x10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    point = lead & 0x1Fu;
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    point = lead & 0x0Fu;
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07u;
    least = 0x10000;
  } else {
    return 0;
  }
  if (at + length > s.size())
    return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80)
      return 0;
    // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    point = (point << 6) | (byte(at + i) & 0x3Fu);
  }
  // Too small a point for its length is overlong: E0 80 80 gives 0, below 0x800.
  if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
    return 0;
  return length;
}

// Shown as nothing, or changing how the rest is shown.
bool invisible(uint32_t point) {
  return (point >= 0x80 && point <= 0x9F) || point == 0xAD ||
         (point >= 0x200B && point <= 0x200F) || (point >= 0x2028 && point <= 0x202E) ||
         (point >= 0x2060 && point <= 0x2069) || point == 0xFEFF ||
         (point >= 0xFFF9 && point <= 0xFFFB);
}

} // namespace

std::string printableName(const std::string& name) {
  std::string out;
  size_t at = 0;
  while (at < name.size()) {
    const auto byte = static_cast<unsigned char>(name[at]);
    if (byte >= 0x20 && byte < 0x7F) {
      out += name[at++];
      continue;
    }
    uint32_t point = 0;
    const size_t length = byte >= 0x80 ? decodeUtf8(name, at, point) : 0;
    if (length > 0 && !invisible(point)) {
      out.append(name, at, length);
      at += length;
      continue;
    }
    // An invisible character is escaped whole, U+200B as \xE2\x80\x8B; a bad byte goes alone, and
    // decoding resumes at the next one.
    const size_t bytes = length > 0 ? length : 1;
    for (size_t i = 0; i < bytes; ++i)
      escapeByte(out, static_cast<unsigned char>(name[at + i]));
    at += bytes;
  }
  return out;
}
