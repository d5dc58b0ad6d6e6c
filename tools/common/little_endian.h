// SPDX-License-Identifier: GPL-2.0-or-later
// Little-endian fields appended to a file being built (icons, zips).
#pragma once

#include <cstdint>
#include <vector>

inline void appendLittle16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void appendLittle32(std::vector<uint8_t>& out, uint32_t value) {
  appendLittle16(out, value & 0xFFFF);
  appendLittle16(out, value >> 16);
}
