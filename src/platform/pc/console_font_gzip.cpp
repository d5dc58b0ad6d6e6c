// SPDX-License-Identifier: GPL-2.0-or-later
// Debian's console fonts as they are installed, gzip-compressed; on its own,
// so that a program that never calls loadConsoleFonts carries no zlib.
#include <zlib.h>

#include <cstdio>

#include "platform/files/os_calls.h"
#include "platform/pc/console_font.h"

namespace {

// Read whole through the platform's own opening, so that a program folder
// named beyond ASCII (the fonts beside a Windows program) is found; then
// inflated as gzip.
bool readGzip(const char* path, std::vector<uint8_t>& out) {
  std::FILE* file = openFile(path, "rb");
  if (!file)
    return false;
  std::vector<uint8_t> packed;
  uint8_t buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    packed.insert(packed.end(), buffer, buffer + n);
  const bool read = !std::ferror(file);
  std::fclose(file);
  if (!read || packed.empty())
    return false;
  z_stream stream{};
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
    return false;
  stream.next_in = packed.data();
  stream.avail_in = static_cast<uInt>(packed.size());
  int status = Z_OK;
  while (status == Z_OK) {
    stream.next_out = buffer;
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_NO_FLUSH);
    out.insert(out.end(), buffer, buffer + (sizeof buffer - stream.avail_out));
  }
  inflateEnd(&stream);
  return status == Z_STREAM_END && !out.empty();
}

} // namespace

bool loadConsoleFonts(std::string& error) {
  return loadConsoleFontsWith(readGzip, true, error);
}
