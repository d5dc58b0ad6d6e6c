// SPDX-License-Identifier: GPL-2.0-or-later
#include "music/module_file_bounds.h"

#include <cstdio>
#include <cstring>

namespace {

// Walks a module's header, pointer lists, sample headers, sample data and patterns in that order,
// and stops at the first part that ends past the file. Each step proves the bytes present before
// the next one reads them, so the order of the checks matters. Nothing is changed or kept; the
// only output besides the result is the text in the caller's buffer.
constexpr std::size_t HEADER_BYTES = 0x60;
constexpr std::size_t SAMPLE_HEADER_BYTES = 0x50;
constexpr std::size_t CHANNEL_PANS = 32;
constexpr int PATTERN_ROWS = 64;
constexpr uint8_t SAMPLE_TYPE_PCM = 1;
constexpr uint8_t SAMPLE_STEREO = 2;
constexpr uint8_t SAMPLE_16_BIT = 4;
constexpr uint8_t PACKED_ADPCM = 4;
constexpr uint8_t PANS_GIVEN = 0xFC;

// Low byte first, joined byte by byte, so the address need not be aligned. The caller must have
// checked both bytes.
unsigned read16(const uint8_t* at) {
  return static_cast<unsigned>(at[0] | (at[1] << 8));
}

uint32_t read32(const uint8_t* at) {
  return static_cast<uint32_t>(read16(at)) | (static_cast<uint32_t>(read16(at + 2)) << 16);
}

int cutShort(char* reason, std::size_t reasonBytes, const char* part, unsigned long long needs,
             std::size_t size) {
  std::snprintf(reason, reasonBytes, "cut short (%s needs %llu bytes, the file has %llu)", part,
                needs, static_cast<unsigned long long>(size));
  return 1;
}

// Where a packed pattern's 64 rows end (its stated length is not trusted:
// trackers have written wrong ones, and the player reads the rows), or 0
// when they run past the end.
std::size_t patternEnd(const uint8_t* bytes, std::size_t size, std::size_t at) {
  // Steps over the stated length.
  at += 2;
  int rows = 0;
  while (rows < PATTERN_ROWS) {
    if (at >= size)
      return 0;
    const uint8_t what = bytes[at++];
    if (what == 0) {
      ++rows;
      continue;
    }
    // The marker's top three bits tell how many bytes follow: 0x60 gives 2 + 1 = 3. Skipping them
    // may carry the position past the end, which the test at the top of the loop catches before
    // the next read.
    const std::size_t follows =
        ((what & 0x20) ? 2u : 0u) + ((what & 0x40) ? 1u : 0u) + ((what & 0x80) ? 2u : 0u);
    at += follows;
  }
  return at <= size ? at : 0;
}

} // namespace

int checkModuleBounds(const uint8_t* bytes, std::size_t size, char* reason,
                      std::size_t reasonBytes) {
  // The size test comes first because the mark occupies bytes 0x2C to 0x2F.
  if (size < 0x30 || std::memcmp(bytes + 0x2C, "SCRM", 4) != 0)
    return 0;
  if (size < HEADER_BYTES)
    return cutShort(reason, reasonBytes, "its header", HEADER_BYTES, size);
  const unsigned orders = read16(bytes + 0x20);
  const unsigned samples = read16(bytes + 0x22);
  const unsigned patterns = read16(bytes + 0x24);
  unsigned long long lists = HEADER_BYTES + orders + 2ull * samples + 2ull * patterns;
  if (bytes[0x35] == PANS_GIVEN)
    lists += CHANNEL_PANS;
  // Both pointer lists are read below without further checks, which this test makes possible. With
  // 4 orders, 2 samples, 1 pattern and no pans, the lists end at 96 + 4 + 4 + 2 = 106.
  if (lists > size)
    return cutShort(reason, reasonBytes, "its header", lists, size);
  const uint8_t* sampleList = bytes + HEADER_BYTES + orders;
  const uint8_t* patternList = sampleList + 2 * samples;
  char part[64];
  for (unsigned i = 0; i < samples; ++i) {
    const std::size_t at = 16u * read16(sampleList + 2 * i);
    if (at == 0)
      continue;
    std::snprintf(part, sizeof part, "sample %u's header", i + 1);
    if (at + SAMPLE_HEADER_BYTES > size)
      return cutShort(reason, reasonBytes, part, at + SAMPLE_HEADER_BYTES, size);
    const uint8_t* header = bytes + at;
    const uint32_t length = read32(header + 0x10);
    const uint8_t pack = header[0x1E];
    if (header[0] != SAMPLE_TYPE_PCM || length == 0 || (pack != 0 && pack != PACKED_ADPCM))
      continue;
    // The high byte stands before the low word: 0x01 and 0x0002 give 0x10002 * 16 = 0x100020.
    const unsigned long long data =
        16ull * ((static_cast<unsigned>(header[0x0D]) << 16) | read16(header + 0x0E));
    // Length counts sample points, not bytes: 1000 points in 16-bit stereo take 4000 bytes, 1001
    // packed ones 16 + 501 = 517. The 64-bit type keeps the doubling from wrapping.
    unsigned long long dataBytes = length;
    if (pack == PACKED_ADPCM) {
      // A table of 16 deltas, then two samples a byte.
      dataBytes = 16 + (dataBytes + 1) / 2;
    } else {
      if (header[0x1F] & SAMPLE_16_BIT)
        dataBytes *= 2;
      if (header[0x1F] & SAMPLE_STEREO)
        dataBytes *= 2;
    }
    std::snprintf(part, sizeof part, "sample %u", i + 1);
    if (data + dataBytes > size)
      return cutShort(reason, reasonBytes, part, data + dataBytes, size);
  }
  for (unsigned i = 0; i < patterns; ++i) {
    const std::size_t at = 16u * read16(patternList + 2 * i);
    // No pointer: an empty pattern.
    if (at == 0)
      continue;
    if (at + 2 > size || patternEnd(bytes, size, at) == 0) {
      std::snprintf(reason, reasonBytes, "cut short (pattern %u runs past the file's %llu bytes)",
                    i, static_cast<unsigned long long>(size));
      return 1;
    }
  }
  return 0;
}
