// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/pc/console_font.h"

#include "platform/files/os_calls.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace {

// CP437 as the IBM PC shows it, control codes as their graphic glyphs.
constexpr uint16_t CP437[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The package names serve only the error text in loadFont; the file names get ".gz" appended when
// the compressed fonts are wanted.
constexpr const char* TALL_FONT_NAME = "default8x16.psf";
constexpr const char* TALL_FONT_PACKAGE = "console-data";
constexpr const char* SMALL_FONT_NAME = "Uni2-VGA8.psf";
constexpr const char* SMALL_FONT_PACKAGE = "console-setup-linux";

// One byte per glyph row, so glyph c starts at c * height and the vector holds 256 * height bytes:
// 4096 for the tall font, 2048 for the small one.
struct Font {
  int height = 0;
  std::vector<uint8_t> glyphs; // 256 glyphs in CP437 order
};

// Filled by loadConsoleFontsWith and empty until then. Once loaded is set they are not assigned
// again, so pointers handed out by tallGlyph and smallGlyph stay valid.
Font tallFont;
Font smallFont;
bool loaded = false;

// Appends to out, which the caller passes in empty. An empty file counts as a failure, just like
// one that cannot be opened.
bool readPlain(const char* path, std::vector<uint8_t>& out) {
  std::FILE* file = openFile(path, "rb");
  if (!file)
    return false;
  uint8_t buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    out.insert(out.end(), buffer, buffer + n);
  // fread returns 0 both at the end of the file and on an error; only ferror tells them apart, and
  // it must be asked before fclose.
  const bool ok = !std::ferror(file);
  std::fclose(file);
  return ok && !out.empty();
}

// A PSF1 font: 2 magic bytes, mode, glyph height; glyphs; then, when mode
// bit 1 is set, the Unicode table (per glyph: code points, 0xFFFE starts
// sequences, 0xFFFF ends the glyph).
bool parsePsf1(const std::vector<uint8_t>& data, int expectedHeight, Font& font) {
  if (data.size() < 4 || data[0] != 0x36 || data[1] != 0x04)
    return false;
  const int mode = data[2];
  const int height = data[3];
  // Mode bit 0 doubles the glyph count.
  const int count = (mode & 1) ? 512 : 256;
  // The whole bitmap block must be present before any glyph is copied: 256 glyphs of 16 rows need
  // at least 4 + 4096 = 4100 bytes.
  if (height != expectedHeight || data.size() < 4 + static_cast<size_t>(count * height)) {
    return false;
  }
  const uint8_t* glyphs = data.data() + 4;
  std::map<uint16_t, int> glyphOf;
  if (mode & 2) {
    size_t at = 4 + static_cast<size_t>(count * height);
    int glyph = 0;
    bool inSequence = false;
    // A table cut short ends the loop without an error, and the bound on glyph keeps every stored
    // index inside the bitmap block checked above.
    while (at + 1 < data.size() && glyph < count) {
      // Table entries are little-endian: bytes 88 25 give 0x2588.
      const uint16_t u = static_cast<uint16_t>(data[at] | (data[at + 1] << 8));
      at += 2;
      if (u == 0xFFFF) {
        ++glyph;
        inSequence = false;
      } else if (u == 0xFFFE) {
        // Code points after this mark form combinations, not single characters, so they are
        // skipped until 0xFFFF ends the glyph.
        inSequence = true;
      } else if (!inSequence) {
        // emplace keeps the first glyph that claims a code point; later duplicates change nothing.
        glyphOf.emplace(u, glyph);
      }
    }
  }
  font.height = height;
  // Zeroed first, so that characters the font lacks come out blank.
  font.glyphs.assign(static_cast<size_t>(256 * height), 0);
  for (int c = 0; c < 256; ++c) {
    int glyph = c;
    // With no code points mapped, the byte itself is the glyph index. Otherwise it goes through
    // Unicode: 0xDB becomes 0x2588, and that is looked up in the map.
    if (!glyphOf.empty()) {
      auto it = glyphOf.find(CP437[c]);
      // Byte 0 maps to code point 0; a font without that shows its space glyph instead.
      if (it == glyphOf.end() && c == 0)
        it = glyphOf.find(0x20);
      if (it == glyphOf.end())
        continue; // no such glyph: blank
      glyph = it->second;
    }
    std::memcpy(font.glyphs.data() + c * height, glyphs + glyph * height,
                static_cast<size_t>(height));
  }
  return true;
}

bool loadFont(const std::string& path, const char* package, int height, FontFileReader read,
              Font& font, std::string& error) {
  std::vector<uint8_t> data;
  // Cleared so that a failure that sets no errno, such as an empty file, is not reported with a
  // stale reason.
  errno = 0;
  if (!read(path.c_str(), data)) {
    // A font that is there and cannot be read (memory ran out, a device
    // failed) is no missing package.
    const int reason = errno;
    if (pathKind(path) == PathKind::File)
      error = "cannot read the console font " + path +
              (reason ? std::string(": ") + std::strerror(reason) : std::string());
    else
      error = std::string("cannot read the console font ") + path +
              " (it comes with the Debian package " + package + ")";
    return false;
  }
  if (!parsePsf1(data, height, font)) {
    error = "the console font " + path + " is not an 8x" + std::to_string(height) + " PSF font";
    return false;
  }
  return true;
}

} // namespace

// Repeated calls return at once after a success. After a failure loaded stays false, so the next
// call reads both fonts again; error is written only on failure.
bool loadConsoleFontsWith(FontFileReader read, bool compressed, std::string& error) {
  if (loaded)
    return true;
  const std::string suffix = compressed ? ".gz" : "";
  const std::string folder = consoleFontFolder() + "/";
  if (!loadFont(folder + TALL_FONT_NAME + suffix, TALL_FONT_PACKAGE, FONT_TALL_HEIGHT, read,
                tallFont, error))
    return false;
  if (!loadFont(folder + SMALL_FONT_NAME + suffix, SMALL_FONT_PACKAGE, FONT_SMALL_HEIGHT, read,
                smallFont, error))
    return false;
  loaded = true;
  return true;
}

bool loadPlainConsoleFonts(std::string& error) {
  return loadConsoleFontsWith(readPlain, false, error);
}

// Needs a successful load first. The 16 rows of 'A' (65) start at byte 1040.
const uint8_t* tallGlyph(uint8_t character) {
  return tallFont.glyphs.data() + character * FONT_TALL_HEIGHT;
}

const uint8_t* smallGlyph(uint8_t character) {
  return smallFont.glyphs.data() + character * FONT_SMALL_HEIGHT;
}

uint16_t cp437ToUnicode(uint8_t character) {
  return CP437[character];
}
