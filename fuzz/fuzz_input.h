// SPDX-License-Identifier: GPL-2.0-or-later
// What the fuzz targets share: the input as a file the readers open by name,
// and the input cut into strings.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The input as a regular file in memory, named through /proc so that the
// readers open it as they open the show's files. One file, rewritten each run.
inline const char* inputAsFile(const uint8_t* data, size_t size) {
  static int fd = -1;
  static char name[64];
  if (fd < 0) {
    fd = memfd_create("fuzz-input", 0);
    if (fd < 0) {
      std::perror("memfd_create");
      std::abort();
    }
    std::snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
  }
  if (ftruncate(fd, 0) != 0 ||
      (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))) {
    std::perror("fuzz input file");
    std::abort();
  }
  return name;
}

// The input cut at every byte `separator`; a last piece without one counts.
inline std::vector<std::string> inputPieces(const uint8_t* data, size_t size, char separator) {
  std::vector<std::string> pieces;
  std::string piece;
  for (size_t i = 0; i < size; ++i) {
    if (static_cast<char>(data[i]) == separator) {
      pieces.push_back(piece);
      piece.clear();
    } else {
      piece.push_back(static_cast<char>(data[i]));
    }
  }
  if (!piece.empty())
    pieces.push_back(piece);
  return pieces;
}
