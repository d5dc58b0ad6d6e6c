// Conversion of screen positions, depths and products to int32.
#pragma once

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

inline int32_t saturateToInt32(int64_t value) {
  if (value > INT32_MAX) {
    return INT32_MAX;
  }
  if (value < INT32_MIN) {
    return INT32_MIN;
  }
  return static_cast<int32_t>(value);
}
