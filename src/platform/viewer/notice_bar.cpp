// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/viewer/notice_bar.h"

#include <algorithm>

#include "platform/pc/console_font.h"

namespace {

constexpr int GLYPH_WIDTH = 8;
constexpr int GLYPH_HEIGHT = FONT_TALL_HEIGHT;
constexpr uint32_t INK = 0xE0E0E0;
constexpr int SHORTEST = 8; // characters worth showing at all
const std::string ELLIPSIS = "...";

// The font's characters: ASCII as it stands, every other character (a
// folder's name in UTF-8) one question mark.
std::string printable(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F)
      out += static_cast<char>(c);
    else if (c < 0x80 || (c & 0xC0) == 0xC0)
      out += '?'; // a control, or the first byte of a UTF-8 sequence
  }
  return out;
}

struct Layout {
  std::string text; // as drawn
  int scale = 0;    // 0: none drawn
  PictureRect bar;
};

Layout layOut(const std::string& notice, int width, int height) {
  Layout l;
  l.text = printable(notice);
  if (l.text.empty() || width <= 0 || height <= 0)
    return l;
  for (int scale = std::clamp(height / 480, 1, 4); scale >= 1; --scale) {
    const int margin = 8 * scale;
    const int padX = 4 * scale;
    const int padY = 2 * scale;
    const int room = (width - 2 * margin - 2 * padX) / (GLYPH_WIDTH * scale);
    const int barHeight = GLYPH_HEIGHT * scale + 2 * padY;
    if (barHeight + 2 * margin > height)
      continue;
    std::string text = l.text;
    if (static_cast<int>(text.size()) > room) {
      if (scale > 1)
        continue; // smaller letters first, then a shorter text
      if (room < SHORTEST)
        return l;
      // The start says what it is, the end which file or folder.
      const size_t keep = static_cast<size_t>(room) - ELLIPSIS.size();
      const size_t head = keep / 2;
      text = text.substr(0, head) + ELLIPSIS + text.substr(text.size() - (keep - head));
    }
    l.text = text;
    l.scale = scale;
    l.bar.w = static_cast<int>(text.size()) * GLYPH_WIDTH * scale + 2 * padX;
    l.bar.h = barHeight;
    l.bar.x = margin;
    l.bar.y = height - margin - barHeight;
    return l;
  }
  return l;
}

} // namespace

PictureRect noticeBarRect(const std::string& text, int width, int height) {
  return layOut(text, width, height).bar;
}

void drawNoticeBar(const std::string& notice, uint32_t* out, int pitch, int width, int height) {
  const Layout l = layOut(notice, width, height);
  if (!l.scale)
    return;
  const PictureRect& r = l.bar;
  for (int y = r.y; y < r.y + r.h; ++y) {
    uint32_t* row = out + static_cast<size_t>(y) * static_cast<size_t>(pitch);
    for (int x = r.x; x < r.x + r.w; ++x)
      row[x] = (row[x] >> 2) & 0x3F3F3F; // a quarter of the light behind it
  }
  const int left = r.x + 4 * l.scale;
  const int top = r.y + 2 * l.scale;
  for (size_t i = 0; i < l.text.size(); ++i) {
    const uint8_t* glyph = tallGlyph(static_cast<uint8_t>(l.text[i]));
    const int x0 = left + static_cast<int>(i) * GLYPH_WIDTH * l.scale;
    for (int gy = 0; gy < GLYPH_HEIGHT; ++gy) {
      for (int gx = 0; gx < GLYPH_WIDTH; ++gx) {
        if (!(glyph[gy] & (0x80 >> gx)))
          continue;
        for (int sy = 0; sy < l.scale; ++sy) {
          uint32_t* p =
              out + static_cast<size_t>(top + gy * l.scale + sy) * pitch + x0 + gx * l.scale;
          std::fill(p, p + l.scale, INK);
        }
      }
    }
  }
}
