// SPDX-License-Identifier: GPL-2.0-or-later
// A PNG file read whole into 8-bit RGBA, whatever its own format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Rows top first, four bytes a pixel. False with "PATH: reason"; pictures
// larger than 4096 pixels on an edge are refused.
bool readPngRgba(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba,
                 std::string& error);
