// SPDX-License-Identifier: GPL-2.0-or-later
// 64-bit FNV-1a: the hash the trace and the tests name screens and palettes by.
#pragma once

#include <cstddef>
#include <cstdint>

inline uint64_t fnv1a64(const uint8_t* data, std::size_t size) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= data[i];
    hash *= 0x100000001b3ull;
  }
  return hash;
}
