// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/zip_builder.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

#include "tools/common/little_endian.h"

namespace {

// Builds zip files in memory, with entry descriptions kept apart from the layout of the bytes. The
// entry makers fill in data, CRC, size and mode, compressing through a small wrapper round zlib; a
// test may then alter those fields before buildZip writes them out. buildZip copies what the entry
// says without checking it against the data, and gathers the central directory alongside the local
// headers so that it can follow the last entry. Sizes and offsets are written as 32 bits, with no
// zip64 records.
void putBytes(std::vector<uint8_t>& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}

// Raw deflate (no zlib header), as a zip stores it.
class RawDeflate {
public:
  RawDeflate() {
    // The negative window size asks zlib for raw deflate with a 32 KiB window. If this throws, the
    // destructor does not run.
    if (deflateInit2(&stream_, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
      throw std::runtime_error("deflateInit2");
  }
  ~RawDeflate() { deflateEnd(&stream_); }
  // A copy would share zlib's internal state, and both destructors would end it.
  RawDeflate(const RawDeflate&) = delete;
  RawDeflate& operator=(const RawDeflate&) = delete;

  void add(const uint8_t* data, size_t size, bool last) {
    stream_.next_in = const_cast<Bytef*>(data);
    stream_.avail_in = static_cast<uInt>(size);
    uint8_t piece[1 << 16];
    int result = Z_OK;
    // A full output buffer may mean that more is waiting, so the loop goes on until zlib leaves
    // room in it. The last call must also reach Z_STREAM_END, or the stream would lack its end;
    // nothing can be added after that.
    do {
      stream_.next_out = piece;
      stream_.avail_out = sizeof piece;
      result = deflate(&stream_, last ? Z_FINISH : Z_NO_FLUSH);
      out_.insert(out_.end(), piece, piece + (sizeof piece - stream_.avail_out));
    } while (stream_.avail_out == 0 || (last && result != Z_STREAM_END));
  }
  std::vector<uint8_t>& out() { return out_; }

private:
  z_stream stream_{};
  std::vector<uint8_t> out_;
};

} // namespace

ZipEntrySpec zipEntry(const std::string& name, const std::vector<uint8_t>& bytes, bool stored) {
  ZipEntrySpec entry;
  entry.name = name;
  entry.size = bytes.size();
  entry.crc = static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
  // A name ending in a slash gets a directory's mode, others a regular file's.
  entry.unixMode = name.ends_with("/") ? 040755 : 0100644;
  if (stored) {
    entry.method = 0;
    entry.data = bytes;
  } else {
    RawDeflate deflater;
    deflater.add(bytes.data(), bytes.size(), true);
    entry.data = std::move(deflater.out());
  }
  return entry;
}

// For 2.5 MiB the data is two copies of the block and one stream of 524288 zeros that ends it.
// Memory grows with the compressed size, not with count.
ZipEntrySpec zipZeros(const std::string& name, uint64_t count, int64_t declared) {
  // A mebibyte of zeros deflated once, ending on a full flush so that the
  // block stands alone: repeated, it expands to as many mebibytes.
  constexpr uint64_t PIECE = 1 << 20;
  const std::vector<uint8_t> zeros(PIECE, 0);
  std::vector<uint8_t> block;
  {
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> out(PIECE);
    stream.next_in = const_cast<Bytef*>(zeros.data());
    stream.avail_in = static_cast<uInt>(PIECE);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    // The flush ends on a byte boundary and forgets earlier input, so copies can be joined; no
    // final block is written, so a decoder reads on into the next copy.
    deflate(&stream, Z_FULL_FLUSH);
    block.assign(out.data(), stream.next_out);
    deflateEnd(&stream);
  }
  const uLong pieceCrc = crc32(0, zeros.data(), static_cast<uInt>(PIECE));
  ZipEntrySpec entry;
  entry.name = name;
  entry.unixMode = 0100644;
  uLong crc = crc32(0, nullptr, 0);
  for (uint64_t whole = count / PIECE; whole > 0; --whole) {
    entry.data.insert(entry.data.end(), block.begin(), block.end());
    // Gives the CRC of the joined data from the two CRCs and the second length, without going over
    // the zeros again.
    crc = crc32_combine(crc, pieceCrc, static_cast<z_off_t>(PIECE));
  }
  const size_t rest = static_cast<size_t>(count % PIECE);
  RawDeflate last;
  // Needed even when rest is 0, as it writes the final block that ends the deflate stream.
  last.add(zeros.data(), rest, true);
  entry.data.insert(entry.data.end(), last.out().begin(), last.out().end());
  entry.crc = static_cast<uint32_t>(crc32(crc, zeros.data(), static_cast<uInt>(rest)));
  entry.size = declared < 0 ? count : static_cast<uint64_t>(declared);
  return entry;
}

namespace {

// What a local header and its entry in the directory both hold, from the
// flags to the name's length; size as that header tells it.
void putEntryFields(std::vector<uint8_t>& out, const ZipEntrySpec& e, uint32_t size) {
  constexpr uint32_t DOS_TIME = 0;
  // Years count from 1980 in the bits from 9 up, the month starts at bit 5 and the day at bit 0,
  // so 16 means 1996.
  constexpr uint32_t DOS_DATE = (16 << 9) | (1 << 5) | 1; // 1996-01-01
  appendLittle16(out, e.flags);
  appendLittle16(out, e.method);
  appendLittle16(out, DOS_TIME);
  appendLittle16(out, DOS_DATE);
  appendLittle32(out, e.crc);
  appendLittle32(out, static_cast<uint32_t>(e.data.size()));
  appendLittle32(out, size);
  appendLittle16(out, static_cast<uint32_t>(e.name.size()));
}

} // namespace

std::vector<uint8_t> buildZip(const std::vector<ZipEntrySpec>& entries) {
  std::vector<uint8_t> zip;
  std::vector<uint8_t> directory;
  for (const ZipEntrySpec& e : entries) {
    // Taken before the local header is added, because the directory must point at that header's
    // first byte.
    const uint32_t offset = static_cast<uint32_t>(zip.size());
    const uint32_t size = static_cast<uint32_t>(e.size);
    appendLittle32(zip, 0x04034b50);
    appendLittle16(zip, 20);
    putEntryFields(zip, e, size + (e.localSizeDiffers ? 1 : 0));
    appendLittle16(zip, 0);
    putBytes(zip, e.name);
    zip.insert(zip.end(), e.data.begin(), e.data.end());

    appendLittle32(directory, 0x02014b50);
    appendLittle16(directory, e.unixMode ? (3u << 8) | 20 : 20); // made on Unix, or on DOS
    appendLittle16(directory, 20);
    putEntryFields(directory, e, size);
    appendLittle16(directory, 0); // extra
    appendLittle16(directory, 0); // comment
    appendLittle16(directory, 0); // disk
    appendLittle16(directory, 0); // internal attributes
    // The mode fills the high 16 bits: 0100644 becomes 0x81A40000.
    appendLittle32(directory, e.unixMode << 16);
    appendLittle32(directory, offset);
    putBytes(directory, e.name);
  }
  const uint32_t directoryAt = static_cast<uint32_t>(zip.size());
  zip.insert(zip.end(), directory.begin(), directory.end());
  appendLittle32(zip, 0x06054b50);
  appendLittle16(zip, 0);
  appendLittle16(zip, 0);
  // The count is written twice: entries on this disk, then entries in all.
  appendLittle16(zip, static_cast<uint32_t>(entries.size()));
  appendLittle16(zip, static_cast<uint32_t>(entries.size()));
  appendLittle32(zip, static_cast<uint32_t>(directory.size()));
  appendLittle32(zip, directoryAt);
  appendLittle16(zip, 0);
  return zip;
}
