// SPDX-License-Identifier: GPL-2.0-or-later
// Files opened for reading, refused unless they are regular files.
#include <cerrno>
#include <cstring>

#include "platform/files/os_calls.h"
#include "platform/pc/pc.h"

std::FILE* fileOpenRead(const char* fileName, const char*& reason) {
  reason = nullptr;
  if (fileName == nullptr) {
    reason = std::strerror(ENOENT);
    return nullptr;
  }
  bool notRegular = false;
  int failure = 0;
  std::FILE* file = openRegularFile(fileName, notRegular, failure);
  if (file == nullptr)
    reason = notRegular ? FILE_NOT_REGULAR : std::strerror(failure);
  return file;
}
