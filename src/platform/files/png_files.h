// SPDX-License-Identifier: GPL-2.0-or-later
// PNG pictures of what the machine shows, written whole or not at all.
#pragma once

#include <cstdint>
#include <string>

class SafeFile;

// 24-bit RGB rows, top first. False with "PATH: reason" on failure; an
// existing file then stays as it was. sync false: bulk output (frames) that
// is not synced to the disk one by one.
bool writePng(const std::string& path, int width, int height, const uint8_t* rgb,
              std::string& error, bool sync = true);

// 8-bit palette indices, rows top first, in a palette of colours entries
// (8-bit red, green, blue each).
bool writeIndexedPng(const std::string& path, int width, int height, const uint8_t* indices,
                     const uint8_t* palette, int colours, std::string& error);

// The same into a file opened and not yet committed, for outputs replaced
// together (commitTogether). False with "PATH: reason", the file then
// cancelled.
bool writePngInto(SafeFile& file, int width, int height, const uint8_t* rgb, std::string& error);
bool writeIndexedPngInto(SafeFile& file, int width, int height, const uint8_t* indices,
                         const uint8_t* palette, int colours, std::string& error);
