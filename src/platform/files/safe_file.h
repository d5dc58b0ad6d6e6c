// SPDX-License-Identifier: GPL-2.0-or-later
// A file written whole or not at all. The bytes go to a temporary file beside
// the target (".NAME.PID.XXXXXX", PID the writer's process id), which
// replaces the target only once every write, the flush, the sync and the
// close have succeeded; the folder is synced after the rename, and should
// that fail the old file is put back. On any failure, on cancel, when the
// process is interrupted or exits first, the temporary file is removed and an
// existing target stays exactly as it was; what a killed writer left is
// removed by the next one to write in that folder.
//
// One rule for odd targets: a target the user may not write (for root: one
// nobody may write) is refused as "PATH: write-protected"; a symbolic link
// stays a link and its target is written, also one that does not exist yet;
// a FIFO, a device or "-" (standard output) has nothing to rename and is
// written directly, and a FIFO that no reader holds open is refused at once as
// "PATH: a FIFO with no reader yet", never waited on.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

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

  // Flushes and syncs what was written, the file left open: every byte is
  // on the disk. False with "PATH: reason", the target then untouched.
  bool settle(std::string& error);

  // Closes the stream but keeps the temporary file for a library that opens
  // it by name (writePath()); commit() then syncs and renames.
  bool closeStream(std::string& error);

  // Flushes, syncs (unless sync is false: bulk output that can be made
  // again, whose folder is not synced either), closes and renames over the
  // target. False with "PATH: reason", the target then as it was.
  bool commit(std::string& error, bool sync = true);

  // Gives up: the temporary file goes, the target stays as it was.
  void cancel();

private:
  friend bool commitTogether(const std::vector<SafeFile*>& files, std::string& error);

  bool fail(std::string& error, int reason);
  bool fail(std::string& error, const char* reason);
  // Flushed, synced and closed, ready to rename.
  bool ready(std::string& error, bool sync);
  // A second name for the old target, to put it back with; "" when there is
  // no old target or the file system cannot link it.
  void keepOldTarget();
  // The old target back in its place (or the new one gone when there was
  // none), after a failure past the rename.
  void putBackOldTarget();
  void dropOldTarget();
  void finished();

  std::string path_;      // the target as named
  std::string target_;    // the file the rename replaces: a link's target
  std::string temporary_; // beside the target; "" when direct
  std::string old_;       // the old target's second name while it is replaced
  std::FILE* file_ = nullptr;
  int slot_ = -1;    // in the table of files to remove on interruption
  int oldSlot_ = -1; // the same for old_
  bool direct_ = false;
  bool ownsStream_ = false; // false for standard output
  bool synced_ = false;     // every byte written is on the disk
  bool renamed_ = false;    // the temporary file is the target by now
  bool hadOld_ = false;     // a target was there before the rename
};

// Writes a whole file through SafeFile. False with "PATH: reason".
bool writeWholeFile(const std::string& path, const void* data, size_t bytes, std::string& error);

// Replaces several targets together: every file is flushed and synced before
// any is renamed, then all are renamed and their folders synced, with the
// interrupting signals held off; should any step fail, each target already
// replaced gets its old file back and none of the files is kept. False with
// "PATH: reason".
bool commitTogether(const std::vector<SafeFile*>& files, std::string& error);
