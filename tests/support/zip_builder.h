// SPDX-License-Identifier: GPL-2.0-or-later
// Zip files written byte by byte, so that tests can make every kind a hand
// could: any entry name, any stated size, any kind in the attributes, data
// that is not what it claims.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ZipEntrySpec {
  std::string name;
  std::vector<uint8_t> data; // as stored: deflated (method 8) or plain (0)
  uint16_t method = 8;
  uint16_t flags = 0; // bit 0: encrypted
  uint32_t crc = 0;
  uint64_t size = 0;             // the expanded size the headers state
  uint32_t unixMode = 0;         // 0: made on DOS, no mode; else the high half of the attributes
  bool localSizeDiffers = false; // the local header states one byte more
};

// An entry holding bytes, deflated unless stored is set, with its true size
// and CRC, made on Unix as a regular file.
ZipEntrySpec zipEntry(const std::string& name, const std::vector<uint8_t>& bytes,
                      bool stored = false);

// An entry whose data expands to count zero bytes, made without holding them
// all; the headers state declared bytes (its true size when declared is -1).
ZipEntrySpec zipZeros(const std::string& name, uint64_t count, int64_t declared = -1);

// The whole zip: local headers and data, the central directory, its end.
std::vector<uint8_t> buildZip(const std::vector<ZipEntrySpec>& entries);
