// SPDX-License-Identifier: GPL-2.0-or-later
// Files opened for reading, refused unless they are regular files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/pc/pc.h"

std::FILE* fileOpenRead(const char* fileName, const char*& reason) {
  reason = nullptr;
  if (fileName == nullptr) {
    reason = std::strerror(ENOENT);
    return nullptr;
  }
  // Without O_NONBLOCK the open of a FIFO would wait for a writer.
  const int fd = open(fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return nullptr;
  }
  struct stat status;
  if (fstat(fd, &status) != 0) {
    reason = std::strerror(errno);
    close(fd);
    return nullptr;
  }
  if (!S_ISREG(status.st_mode)) {
    close(fd);
    reason = FILE_NOT_REGULAR;
    return nullptr;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0)
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* file = fdopen(fd, "rb");
  if (file == nullptr) {
    reason = std::strerror(errno);
    close(fd);
  }
  return file;
}
