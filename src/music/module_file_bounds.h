// SPDX-License-Identifier: GPL-2.0-or-later
// Whether a Scream Tracker 3 module's parts lie within its bytes. The player
// takes a module cut short without a word and plays what it finds, silence
// where the rest was; a module whose header lists, sample headers, sample
// data or patterns run past its end is refused instead.
#pragma once

#include <cstddef>
#include <cstdint>

// 0 when every part of the module lies within its size bytes, or the bytes
// carry no S3M mark (the player then tells what they are); 1 with the first
// part that runs past the end in `reason` (reasonBytes long), as "cut short
// (sample 3 needs 19296 bytes, the file has 5000)".
int checkModuleBounds(const uint8_t* bytes, std::size_t size, char* reason,
                      std::size_t reasonBytes);
