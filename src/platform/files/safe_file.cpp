// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/files/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/files/interrupt_cleanup.h"

namespace {

// Temporary files not yet renamed, removed by a signal handler or at exit.
// Fixed slots of plain characters: a signal handler may only read them.
constexpr int SLOTS = 64;
constexpr size_t SLOT_PATH = PATH_MAX;
char slotPaths[SLOTS][SLOT_PATH];
std::atomic<bool> slotUsed[SLOTS];
std::mutex slotLock;
bool cleanupInstalled = false;

void removeTemporaries() {
  for (int i = 0; i < SLOTS; ++i) {
    if (slotUsed[i].load())
      unlink(slotPaths[i]);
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

std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a rename must replace: a symbolic link's target, so that the link
// stays a link.
std::string resolvedTarget(const std::string& path) {
  char buffer[PATH_MAX];
  struct stat info {};
  if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode) && realpath(path.c_str(), buffer))
    return buffer;
  return path;
}

// As a plain fopen would create it, but always readable and writable by its
// owner (the web build's file system starts with a umask of 0777).
mode_t newFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return (0666 & ~mask) | 0600;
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
  const std::string target = resolvedTarget(path);
  struct stat info {};
  const bool exists = stat(target.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode))
    return fail(error, EISDIR);
  if (exists && !S_ISREG(info.st_mode)) {
    // Nothing to rename into place: a FIFO or a device takes the bytes as
    // they come.
    direct_ = true;
    file_ = std::fopen(target.c_str(), "wb");
    if (!file_)
      return fail(error, errno);
    ownsStream_ = true;
    return true;
  }
  std::string pattern = folderOf(target) + "/." + nameOf(target) + ".XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0)
    return fail(error, errno);
  temporary_ = pattern;
  slot_ = claimSlot(temporary_);
  fchmod(fd, exists ? (info.st_mode & 07777) : newFileMode());
  file_ = fdopen(fd, "wb");
  if (!file_) {
    const int reason = errno;
    close(fd);
    return fail(error, reason);
  }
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
    if (std::fflush(file_) != 0 || fsync(fileno(file_)) != 0)
      return fail(error, errno);
  }
  if (!closeStream(error))
    return false;
  if (temporary_.empty()) {
    path_.clear();
    direct_ = false;
    return true;
  }
  if (std::rename(temporary_.c_str(), resolvedTarget(path_).c_str()) != 0)
    return fail(error, errno);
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
    unlink(temporary_.c_str());
  releaseSlot(slot_);
  slot_ = -1;
  temporary_.clear();
  direct_ = false;
}

bool writeWholeFile(const std::string& path, const void* data, size_t bytes, std::string& error) {
  SafeFile file;
  return file.open(path, error) && file.write(data, bytes, error) && file.commit(error);
}
