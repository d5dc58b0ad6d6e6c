// SPDX-License-Identifier: GPL-2.0-or-later
// Debian's console fonts as they are installed, gzip-compressed; on its own,
// so that a program that never calls loadConsoleFonts carries no zlib.
#include <zlib.h>

#include "platform/pc/console_font.h"

namespace {

bool readGzip(const char* path, std::vector<uint8_t>& out) {
  gzFile file = gzopen(path, "rb");
  if (!file)
    return false;
  uint8_t buffer[4096];
  int n;
  while ((n = gzread(file, buffer, sizeof buffer)) > 0)
    out.insert(out.end(), buffer, buffer + n);
  const bool ok = n == 0;
  gzclose(file);
  return ok && !out.empty();
}

} // namespace

bool loadConsoleFonts(std::string& error) {
  return loadConsoleFontsWith(readGzip, true, error);
}
