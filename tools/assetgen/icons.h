// SPDX-License-Identifier: GPL-2.0-or-later
// The program's icon, from the show's title picture: its "Z" in zebra stripes
// before the striped sun and the grid, at the sizes desktops look for.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr std::array<int, 10> ICON_SIZES{16, 22, 24, 32, 48, 64, 128, 192, 256, 512};

// A maskable icon (the page's, for launchers that cut icons to their own
// shape) is painted at this size.
constexpr int MASKABLE_ICON_SIZE = 512;

// size x size 8-bit RGB pixels, rows top first.
std::vector<uint8_t> paintIcon(int size);

// The same picture for a launcher's own mask: the icon at four fifths of
// the size in the middle, where every mask keeps it, its sky and ground
// painted on to the edges.
std::vector<uint8_t> paintMaskableIcon(int size);

// FOLDER/NxN/apps/zebranium.png for every size, laid out as the hicolor icon
// theme is. Returns false with a reason on failure.
bool writeIcons(const std::string& folder, std::string& error);

// The maskable icon at MASKABLE_ICON_SIZE as one PNG file.
bool writeMaskableIcon(const std::string& file, std::string& error);
