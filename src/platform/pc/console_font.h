// The CP437 console fonts of the VGA BIOS, read from the PSF fonts that
// Debian's console packages install.
#pragma once

#include <cstdint>
#include <string>

constexpr int FONT_TALL_HEIGHT = 16; // text mode, 8x16 cells
constexpr int FONT_SMALL_HEIGHT = 8; // mode 13h teletype, 8x8 cells

// Loads both fonts once. On failure returns false and says which file is
// missing and which package provides it.
bool loadConsoleFonts(std::string& error);

// Rows of one glyph, top first, most significant bit leftmost.
const uint8_t* tallGlyph(uint8_t character);
const uint8_t* smallGlyph(uint8_t character);

// The Unicode code point that CP437 shows for a byte.
uint16_t cp437ToUnicode(uint8_t character);
