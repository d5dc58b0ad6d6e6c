// SPDX-License-Identifier: GPL-2.0-or-later
// What a file's first bytes say it is, so that a message can name what was
// given instead of only what was expected: "a JPEG picture", "a text file".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The bytes a kind is told by; fewer are fine.
constexpr size_t FILE_KIND_HEAD_BYTES = 64;

// "a PNG picture", "a JPEG picture", "a GIF picture", "a BMP picture",
// "a WebP picture", "a TIFF picture", "a title picture (PCX)", "a text
// file", "an empty file", ...; "" when the bytes say nothing known.
std::string fileKindOf(const uint8_t* head, size_t size);
