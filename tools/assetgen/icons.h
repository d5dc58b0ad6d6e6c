// SPDX-License-Identifier: GPL-2.0-or-later
// The program's icon, from the show's title picture: its "Z" in zebra stripes
// before the striped sun and the grid, at the sizes desktops look for.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr std::array<int, 8> ICON_SIZES{16, 22, 24, 32, 48, 64, 128, 256};

// size x size 8-bit RGB pixels, rows top first.
std::vector<uint8_t> paintIcon(int size);

// FOLDER/NxN/apps/zebranium.png for every size, laid out as the hicolor icon
// theme is. Returns false with a reason on failure.
bool writeIcons(const std::string& folder, std::string& error);
