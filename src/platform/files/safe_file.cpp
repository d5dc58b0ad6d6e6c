// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/files/safe_file.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/files/interrupt_cleanup.h"
#include "platform/files/os_calls.h"

namespace {

// Temporary files not yet renamed, removed by a signal handler or at exit.
// Fixed slots of plain characters: a signal handler may only read them.
constexpr int SLOTS = 64;
constexpr size_t SLOT_PATH = 4096;
char slotPaths[SLOTS][SLOT_PATH];
std::atomic<bool> slotUsed[SLOTS];
std::mutex slotLock;
bool cleanupInstalled = false;

void removeTemporaries() {
  for (int i = 0; i < SLOTS; ++i) {
    if (slotUsed[i].load())
      removeFileNow(slotPaths[i]);
  }
}

void installCleanup() {
  if (cleanupInstalled)
    return;
  cleanupInstalled = true;
  std::atexit(removeTemporaries);
  addInterruptCleanup(removeTemporaries);
}

int claimSlot(const std::string& path) {
  if (path.size() >= SLOT_PATH)
    return -1;
  std::lock_guard<std::mutex> lock(slotLock);
  installCleanup();
  for (int i = 0; i < SLOTS; ++i) {
    if (!slotUsed[i].load()) {
      std::memcpy(slotPaths[i], path.c_str(), path.size() + 1);
      slotUsed[i].store(true);
      return i;
    }
  }
  return -1;
}

void releaseSlot(int slot) {
  if (slot >= 0)
    slotUsed[slot].store(false);
}

} // namespace

bool SafeFile::fail(std::string& error, int reason) {
  error = path_ + ": " + std::strerror(reason ? reason : EIO);
  cancel();
  return false;
}

bool SafeFile::open(const std::string& path, std::string& error) {
  cancel();
  path_ = path;
  if (path == "-") {
    direct_ = true;
    file_ = stdout;
    ownsStream_ = false;
    return true;
  }
  // A rename replaces a symbolic link's target, so that the link stays a
  // link.
  const std::string target = linkedFile(path);
  const PathKind kind = pathKind(target);
  if (kind == PathKind::Folder)
    return fail(error, EISDIR);
  if (kind == PathKind::Other) {
    // Nothing to rename into place: a FIFO or a device takes the bytes as
    // they come.
    direct_ = true;
    file_ = openFile(target, "wb");
    if (!file_)
      return fail(error, errno);
    ownsStream_ = true;
    return true;
  }
  int reason = 0;
  file_ = createFileBeside(target, temporary_, reason);
  if (!file_)
    return fail(error, reason);
  slot_ = claimSlot(temporary_);
  ownsStream_ = true;
  return true;
}

bool SafeFile::write(const void* data, size_t bytes, std::string& error) {
  if (!file_)
    return fail(error, EBADF);
  errno = 0;
  if (bytes && std::fwrite(data, 1, bytes, file_) != bytes)
    return fail(error, errno);
  return true;
}

bool SafeFile::closeStream(std::string& error) {
  if (!file_)
    return true;
  errno = 0;
  const bool flushed = std::fflush(file_) == 0 && !std::ferror(file_);
  const int reason = errno;
  std::FILE* file = file_;
  file_ = nullptr;
  const bool closed = !ownsStream_ || std::fclose(file) == 0;
  if (!flushed)
    return fail(error, reason);
  if (!closed)
    return fail(error, errno);
  return true;
}

bool SafeFile::commit(std::string& error, bool sync) {
  if (file_ && sync && ownsStream_ && !direct_) {
    int reason = 0;
    if (!syncFile(file_, reason))
      return fail(error, reason);
  }
  if (!closeStream(error))
    return false;
  if (temporary_.empty()) {
    path_.clear();
    direct_ = false;
    return true;
  }
  int reason = 0;
  if (!replaceFile(temporary_, linkedFile(path_), reason))
    return fail(error, reason);
  releaseSlot(slot_);
  slot_ = -1;
  temporary_.clear();
  path_.clear();
  return true;
}

void SafeFile::cancel() {
  if (file_ && ownsStream_)
    std::fclose(file_);
  file_ = nullptr;
  if (!temporary_.empty())
    removeFileNow(temporary_.c_str());
  releaseSlot(slot_);
  slot_ = -1;
  temporary_.clear();
  direct_ = false;
}

bool writeWholeFile(const std::string& path, const void* data, size_t bytes, std::string& error) {
  SafeFile file;
  return file.open(path, error) && file.write(data, bytes, error) && file.commit(error);
}
