// SPDX-License-Identifier: GPL-2.0-or-later
// The program's icon as a Windows icon file, for the window program's
// resources: uncompressed 32-bit pictures at the sizes Windows shows.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr std::array<int, 6> WINDOWS_ICON_SIZES{16, 24, 32, 48, 64, 256};

std::vector<uint8_t> windowsIconBytes();

// Written whole or not at all; false with "PATH: reason".
bool writeWindowsIcon(const std::string& path, std::string& error);
