// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/common/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/pc/pc.h"

bool readWholeFile(const std::string& path, size_t limit, std::vector<uint8_t>& bytes,
                   std::string& error) {
  bytes.clear();
  const char* reason = nullptr;
  std::FILE* file = fileOpenRead(path.c_str(), reason);
  if (!file) {
    error = path + ": " + reason;
    return false;
  }
  // A file can grow while it is read: the limit holds for what is read, not
  // for the size it had when opened.
  uint8_t chunk[65536];
  for (;;) {
    errno = 0;
    const size_t got = std::fread(chunk, 1, sizeof chunk, file);
    if (got > limit - bytes.size()) {
      std::fclose(file);
      bytes.clear();
      error = path + ": larger than " + std::to_string(limit) + " bytes";
      return false;
    }
    bytes.insert(bytes.end(), chunk, chunk + got);
    if (got < sizeof chunk)
      break;
  }
  const bool failed = std::ferror(file) != 0;
  const int readError = errno;
  std::fclose(file);
  if (failed) {
    bytes.clear();
    error = path + ": " + std::strerror(readError ? readError : EIO);
    return false;
  }
  return true;
}
