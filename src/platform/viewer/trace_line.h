// SPDX-License-Identifier: GPL-2.0-or-later
// One line of the wait trace, as every host writes it: the wait's kind and
// amount, the video mode, and FNV-1a hashes of the screen memory in use and
// of the DAC, taken from the machine as it stands.
#pragma once

#include <cstdint>
#include <string>

// "KIND N MODE SCREEN DAC": delay or sleep, its amount, 03 or 13, two
// 16-digit hex hashes; no time and no line break.
std::string traceFields(bool sleep, int32_t amount);

// The runner's line: virtual milliseconds first, "T KIND N MODE SCREEN DAC".
std::string traceLine(uint64_t ms, bool sleep, int32_t amount);
