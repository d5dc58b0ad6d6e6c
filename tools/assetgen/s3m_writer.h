// SPDX-License-Identifier: GPL-2.0-or-later
// Scream Tracker 3 modules: header, order list, sample headers, packed
// patterns and unsigned 8-bit sample data, all on 16-byte paragraphs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr int S3M_ROWS = 64;
constexpr int S3M_MAX_CHANNELS = 16;
constexpr uint8_t S3M_NO_NOTE = 255;
constexpr uint8_t S3M_NOTE_CUT = 254;
constexpr uint8_t S3M_NO_VOLUME = 255;
constexpr uint8_t S3M_ORDER_END = 255;
constexpr uint16_t S3M_TRACKER_ST320 = 0x1320;

// octave 0..7, semitone 0..11 (C = 0).
constexpr uint8_t s3mNote(int octave, int semitone) {
  return static_cast<uint8_t>((octave << 4) | semitone);
}

struct S3mCell {
  uint8_t note = S3M_NO_NOTE;
  uint8_t instrument = 0;         // 1-based, 0 for none
  uint8_t volume = S3M_NO_VOLUME; // 0..64
  char effect = 0;                // 'A'..'Z', 0 for none
  uint8_t info = 0;
  friend bool operator==(const S3mCell&, const S3mCell&) = default;
  bool empty() const { return *this == S3mCell{}; }
};

struct S3mPattern {
  std::array<std::array<S3mCell, S3M_MAX_CHANNELS>, S3M_ROWS> rows{};
};

struct S3mSample {
  std::string name;          // up to 27 characters
  std::string fileName;      // up to 12
  std::vector<uint8_t> data; // unsigned 8-bit, 128 is silence
  bool loop = false;
  uint32_t loopStart = 0;
  uint32_t loopEnd = 0;
  uint8_t volume = 64;
  uint32_t middleC = 8363; // playback rate of C-4, in samples a second
};

struct S3mModule {
  std::string title; // up to 27 characters
  int channels = 4;  // 1..16, alternating left and right
  uint8_t speed = 6;
  uint8_t tempo = 125;
  uint8_t globalVolume = 64;
  uint8_t masterVolume = 48;
  std::array<uint8_t, S3M_MAX_CHANNELS> panning{}; // 0 (left) .. 15 (right)
  std::vector<uint8_t> orders;                     // pattern numbers
  std::vector<S3mSample> samples;
  std::vector<S3mPattern> patterns;
};

std::vector<uint8_t> encodeS3m(const S3mModule& module);
