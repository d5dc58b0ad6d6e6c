// SPDX-License-Identifier: GPL-2.0-or-later
// Small Scream Tracker 3 modules built in memory for the music tests.
#pragma once

#include <cstdint>
#include <vector>

struct S3mNote {
  int row;
  uint8_t note; // high nibble octave, low nibble semitone; 254 cuts the note
  uint8_t instrument;
};

// One looping square-wave instrument, one pattern of 64 rows in channel 1,
// speed 6, tempo 125 (a row lasts 120 ms, the 64 rows 7.68 s).
std::vector<uint8_t> makeS3mModule(const std::vector<S3mNote>& notes);

// A note held from the first row to the end of the pattern.
std::vector<uint8_t> makeSteadyToneS3m();
