// SPDX-License-Identifier: GPL-2.0-or-later
// ZSoft PCX, 8 bits per pixel, one plane, run-length encoded, palette at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/common/indexed_image.h"

// Palette components (0..63) are stored shifted left by 2 with the low bits
// copied from the top, so 63 is written as 255 and reads back as 63 after >> 2.
std::vector<uint8_t> encodePcx(const IndexedImage& image);

// Inverse of encodePcx for files it wrote (and for any plain 8-bit PCX whose rows
// carry no padding); false when the bytes are not such a file, or promise
// more pixels than they could hold.
bool decodePcx(const std::vector<uint8_t>& bytes, IndexedImage& image);

// Why bytes are not a title picture as the show reads one: at least the
// 128-byte header and the 768-byte palette, a header of an 8-bit, one-plane,
// run-length PCX with a picture in it, and the palette's marker before the
// last 768 bytes. "" when they are one; else what they are instead, when
// their first bytes tell ("a PNG picture, not a title picture").
std::string titleFileFault(const std::vector<uint8_t>& bytes);
