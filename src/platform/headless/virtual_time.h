// SPDX-License-Identifier: GPL-2.0-or-later
// The headless host's virtual time in nanoseconds, and the frames of a rate
// (the 70 Hz scanout, a sound device's) counted on it from the run's start.
#pragma once

#include <cmath>
#include <cstdint>

constexpr uint64_t NS_PER_SECOND = 1000000000ULL;
constexpr uint64_t SCANOUT_RATE = 70; // VGA scans out 320x200 at 70 Hz

inline uint64_t secondsToNs(double seconds) {
  return static_cast<uint64_t>(std::llround(seconds * static_cast<double>(NS_PER_SECOND)));
}

// Whole frames of a rate that have begun by a time (no overflow for any time).
constexpr uint64_t framesAt(uint64_t ns, uint64_t rate) {
  return ns / NS_PER_SECOND * rate + ns % NS_PER_SECOND * rate / NS_PER_SECOND;
}

// When scanout frame n begins.
constexpr uint64_t frameTime(uint64_t n) {
  return n / SCANOUT_RATE * NS_PER_SECOND + n % SCANOUT_RATE * NS_PER_SECOND / SCANOUT_RATE;
}

// The first scanout frame at or after a time.
constexpr uint64_t firstFrameFrom(uint64_t ns) {
  uint64_t n = framesAt(ns, SCANOUT_RATE);
  while (frameTime(n) < ns)
    ++n;
  return n;
}

// The frame of a rate at which scanout frame n begins.
constexpr uint64_t rateFrameAtScanout(uint64_t n, uint64_t rate) {
  return n / SCANOUT_RATE * rate + n % SCANOUT_RATE * rate / SCANOUT_RATE;
}
