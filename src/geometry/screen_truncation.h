// SPDX-License-Identifier: GPL-2.0-or-later
// Conversion of screen positions, depths and products to int32.
#pragma once

#include <cmath>
#include <cstdint>

// Truncates toward zero. Every value with an int32 result gets exactly that
// result; values beyond the int32 range (screen positions next to the
// projection's singularity) saturate at its ends, and NaN gives 0.
inline int32_t truncToInt32(double value) {
  if (!(value == value)) {
    return 0;
  }
  if (value >= 2147483647.0) {
    return INT32_MAX;
  }
  if (value <= -2147483648.0) {
    return INT32_MIN;
  }
  return static_cast<int32_t>(value);
}

// The same in 64 bits, for a part of a sum that may leave the int32 range on
// its own; saturates at +-2^62 so that two parts always add without overflow.
inline int64_t truncToSumPart(double value) {
  constexpr double LIMIT = 4611686018427387904.0; // 2^62
  if (!(value == value)) {
    return 0;
  }
  if (value >= LIMIT) {
    return static_cast<int64_t>(LIMIT);
  }
  if (value <= -LIMIT) {
    return -static_cast<int64_t>(LIMIT);
  }
  return static_cast<int64_t>(value);
}

// Truncates toward zero and keeps the whole number in a double, as a part of a
// sum that is bounded only once it is added up; NaN gives 0.
inline double truncToWhole(double value) {
  if (!(value == value)) {
    return 0.0;
  }
  return std::trunc(value);
}
