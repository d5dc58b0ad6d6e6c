// SPDX-License-Identifier: GPL-2.0-or-later
// The CP437 console fonts of the VGA BIOS, read from the PSF fonts that
// Debian's console packages install.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int FONT_TALL_HEIGHT = 16; // text mode, 8x16 cells
constexpr int FONT_SMALL_HEIGHT = 8; // mode 13h teletype, 8x8 cells

// Loads both fonts once from Debian's files (/usr/share/consolefonts/*.psf.gz).
// On failure returns false and says which file is missing and which package
// provides it.
bool loadConsoleFonts(std::string& error);

// The same from the two fonts uncompressed, without the .gz (the page's, which
// its web server compresses); this one needs no zlib.
bool loadPlainConsoleFonts(std::string& error);

// Reads a whole file into out; false when it cannot.
using FontFileReader = bool (*)(const char* path, std::vector<uint8_t>& out);
// What both share: the two fonts read with read, from the .psf.gz files when
// compressed, else from the .psf ones.
bool loadConsoleFontsWith(FontFileReader read, bool compressed, std::string& error);

// Rows of one glyph, top first, most significant bit leftmost.
const uint8_t* tallGlyph(uint8_t character);
const uint8_t* smallGlyph(uint8_t character);

// The Unicode code point that CP437 shows for a byte.
uint16_t cp437ToUnicode(uint8_t character);
