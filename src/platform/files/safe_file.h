// SPDX-License-Identifier: GPL-2.0-or-later
// A file written whole or not at all. The bytes go to a temporary file beside
// the target, which replaces the target only once every write, the flush and
// the close have succeeded; on any failure, on cancel, when the process is
// interrupted or exits first, the temporary file is removed and an existing
// target stays exactly as it was. A FIFO, a device or "-" (standard output)
// has nothing to rename: those are written directly.
#pragma once

#include <cstdio>
#include <string>

class SafeFile {
public:
  SafeFile() = default;
  SafeFile(const SafeFile&) = delete;
  SafeFile& operator=(const SafeFile&) = delete;
  ~SafeFile() { cancel(); }

  // Creates the temporary file (or opens the stream). False with
  // "PATH: reason".
  bool open(const std::string& path, std::string& error);

  // Whether the target is written directly (FIFO, device, standard output).
  bool direct() const { return direct_; }
  bool isOpen() const { return file_ != nullptr; }
  std::FILE* stream() const { return file_; }
  const std::string& path() const { return path_; }
  // Where the bytes go: the temporary file, or the target itself when direct.
  // For a library that writes by name, after closeStream().
  const std::string& writePath() const { return temporary_.empty() ? path_ : temporary_; }

  // False with "PATH: reason" when the bytes could not all be written.
  bool write(const void* data, size_t bytes, std::string& error);

  // Closes the stream but keeps the temporary file for a library that opens
  // it by name (writePath()); commit() then only renames.
  bool closeStream(std::string& error);

  // Flushes, syncs (unless sync is false: bulk output that can be made
  // again), closes and renames over the target. False with "PATH: reason",
  // the target then untouched.
  bool commit(std::string& error, bool sync = true);

  // Gives up: the temporary file goes, the target stays as it was.
  void cancel();

private:
  bool fail(std::string& error, int reason);

  std::string path_;      // the target as named
  std::string temporary_; // beside the resolved target; "" when direct
  std::FILE* file_ = nullptr;
  int slot_ = -1; // in the table of files to remove on interruption
  bool direct_ = false;
  bool ownsStream_ = false; // false for standard output
};

// Writes a whole file through SafeFile. False with "PATH: reason".
bool writeWholeFile(const std::string& path, const void* data, size_t bytes, std::string& error);
