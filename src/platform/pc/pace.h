// SPDX-License-Identifier: GPL-2.0-or-later
// What each emulated hardware access cost on the machine this show was made
// for, so that effects paced only by computing time keep their period speed.
//
// The figures are those of a 486 with an ISA VGA card, as DOS emulators model
// them: about 450 ns for one video-memory byte read or written by the CPU, and
// about 1 us for an I/O port access. A block move (rep movs) into video memory
// runs at about half the single-byte cost per byte, the 16-bit ISA bus moving
// two bytes per transfer (some 4.4 MB/s: a 64000-byte copy takes ~14 ms).
#pragma once

#include <cstdint>

constexpr uint64_t PACE_VIDEO_BYTE_NS = 450;
constexpr uint64_t PACE_VIDEO_BLOCK_BYTE_NS = 225;
constexpr uint64_t PACE_PORT_NS = 1000;
