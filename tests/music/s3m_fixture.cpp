// SPDX-License-Identifier: GPL-2.0-or-later
#include "music/s3m_fixture.h"

#include <cstring>

namespace {

// Builds a Scream Tracker 3 module byte by byte: header, order list and pointers, one instrument,
// one pattern, then the sample. The parts are appended in that order, and each pointer is filled
// in once the part it names has its place. Pointers count units of 16 bytes, so padding comes
// before each part they name.
constexpr std::size_t HEADER_BYTES = 0x60;
constexpr std::size_t INSTRUMENT_BYTES = 0x50;
constexpr int SAMPLE_LENGTH = 64;

// Low byte first. The two bytes must already exist, since nothing here grows the vector.
void put16(std::vector<uint8_t>& b, std::size_t at, unsigned v) {
  b[at] = static_cast<uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

void put32(std::vector<uint8_t>& b, std::size_t at, unsigned v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}

void padTo16(std::vector<uint8_t>& b) {
  while (b.size() % 16 != 0)
    b.push_back(0);
}

} // namespace

std::vector<uint8_t> makeS3mModule(const std::vector<S3mNote>& notes) {
  std::vector<uint8_t> b(HEADER_BYTES, 0);
  std::memcpy(b.data(), "zebranium test tone", 19);
  b[0x1C] = 0x1A;
  b[0x1D] = 16;      // S3M
  put16(b, 0x20, 2); // orders
  put16(b, 0x22, 1); // instruments
  put16(b, 0x24, 1); // patterns
  put16(b, 0x28, 0x1320);
  put16(b, 0x2A, 2); // unsigned samples
  std::memcpy(b.data() + 0x2C, "SCRM", 4);
  b[0x30] = 64;        // global volume
  b[0x31] = 6;         // speed
  b[0x32] = 125;       // tempo
  b[0x33] = 0x80 | 48; // stereo, master volume
  b[0x34] = 16;
  for (int c = 0; c < 32; ++c)
    b[0x40 + c] = c == 0 ? 0 : 255; // channel 1 on the left, the rest unused
  // Orders, then parapointers to the instrument and the pattern.
  b.push_back(0);
  b.push_back(255);
  // Kept as an index, not an address, because later growth can move the vector's storage.
  const std::size_t instrumentPointer = b.size();
  b.push_back(0);
  b.push_back(0);
  const std::size_t patternPointer = b.size();
  b.push_back(0);
  b.push_back(0);
  padTo16(b);

  const std::size_t instrument = b.size();
  // Header, orders and pointers take 102 bytes, padded to 112, so the instrument's pointer is 7.
  put16(b, instrumentPointer, static_cast<unsigned>(instrument / 16));
  b.resize(instrument + INSTRUMENT_BYTES, 0);
  b[instrument] = 1; // sample
  std::memcpy(b.data() + instrument + 1, "SQUARE.SMP", 10);
  put32(b, instrument + 0x10, SAMPLE_LENGTH);
  put32(b, instrument + 0x14, 0);
  put32(b, instrument + 0x18, SAMPLE_LENGTH);
  b[instrument + 0x1C] = 64;
  b[instrument + 0x1F] = 1; // loops
  put32(b, instrument + 0x20, 8363);
  std::memcpy(b.data() + instrument + 0x30, "square", 6);
  std::memcpy(b.data() + instrument + 0x4C, "SCRS", 4);
  padTo16(b);

  const std::size_t pattern = b.size();
  put16(b, patternPointer, static_cast<unsigned>(pattern / 16));
  b.push_back(0);
  b.push_back(0);
  for (int row = 0; row < 64; ++row) {
    // Notes of one row follow in the order given; a note whose row is outside 0 to 63 is not
    // written.
    for (const S3mNote& n : notes) {
      if (n.row != row)
        continue;
      b.push_back(0x20 | 0x40); // channel 1: note, instrument and volume
      b.push_back(n.note);
      b.push_back(n.instrument);
      b.push_back(64);
    }
    b.push_back(0); // end of row
  }
  // The length counts its own two bytes: a single note gives 2 + 4 + 64 = 70.
  put16(b, pattern, static_cast<unsigned>(b.size() - pattern));
  padTo16(b);

  const std::size_t sample = b.size();
  // The sample's pointer has 24 bits, with the high byte stored ahead of the low word.
  b[instrument + 0x0D] = static_cast<uint8_t>((sample / 16) >> 16);
  put16(b, instrument + 0x0E, static_cast<unsigned>((sample / 16) & 0xFFFF));
  // Unsigned samples rest at 0x80, so the two halves lie 96 above and 96 below it.
  for (int i = 0; i < SAMPLE_LENGTH; ++i)
    b.push_back(i < SAMPLE_LENGTH / 2 ? 0xE0 : 0x20);
  return b;
}

std::vector<uint8_t> makeSteadyToneS3m() {
  return makeS3mModule({{0, 0x40, 1}});
}
