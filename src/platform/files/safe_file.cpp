// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/files/safe_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>

#include "platform/files/interrupt_cleanup.h"
#include "platform/files/leftovers.h"

namespace {

// Temporary files not yet renamed, removed by a signal handler or at exit.
// Fixed slots of plain characters: a signal handler may only read them.
constexpr int SLOTS = 64;
constexpr size_t SLOT_PATH = PATH_MAX;
char slotPaths[SLOTS][SLOT_PATH];
std::atomic<bool> slotUsed[SLOTS];
std::mutex slotLock;
bool cleanupInstalled = false;

// As the kernel allows.
constexpr int MAX_LINKS_FOLLOWED = 40;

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

void releaseSlot(int& slot) {
  if (slot >= 0)
    slotUsed[slot].store(false);
  slot = -1;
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

// The process that made a temporary file: ".NAME.PID.XXXXXX".
pid_t temporaryOwner(const std::string& name) {
  if (name.size() < 11 || name[0] != '.')
    return -1;
  const size_t idEnd = name.size() - 7;
  const size_t dot = name.rfind('.', idEnd - 1);
  if (dot == std::string::npos || dot < 2)
    return -1;
  return processIdIn(name.substr(dot), ".", '.');
}

// The file a rename must replace: the end of a chain of symbolic links, so
// that each link stays a link, whether that end exists yet or not. False
// (errno ELOOP) for a chain without end.
bool resolveLinks(const std::string& path, std::string& target) {
  target = path;
  for (int hop = 0; hop < MAX_LINKS_FOLLOWED; ++hop) {
    struct stat info {};
    if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
      return true;
    char buffer[PATH_MAX];
    const ssize_t length = readlink(target.c_str(), buffer, sizeof buffer - 1);
    if (length <= 0)
      return true;
    const std::string next(buffer, static_cast<size_t>(length));
    target = next[0] == '/' ? next : folderOf(target) + "/" + next;
  }
  errno = ELOOP;
  return false;
}

// A target this user may not write. Root may write anything; for root a file
// that nobody may write is still protected, as editors hold it.
bool writeProtected(const std::string& target, const struct stat& info) {
  if (access(target.c_str(), W_OK) != 0)
    return errno == EACCES || errno == EPERM;
  return geteuid() == 0 && (info.st_mode & 0222) == 0;
}

// As a plain fopen would create it, but always readable and writable by its
// owner (the web build's file system starts with a umask of 0777).
mode_t newFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return (0666 & ~mask) | 0600;
}

// Six letters and digits, different at every call.
std::string randomLetters() {
  static std::atomic<uint64_t> counter{0};
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  uint64_t x = (static_cast<uint64_t>(now.tv_nsec) << 20) ^ static_cast<uint64_t>(now.tv_sec) ^
               (static_cast<uint64_t>(getpid()) << 40) ^
               (counter.fetch_add(1) * 0x9E3779B97F4A7C15);
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9;
  x ^= x >> 27;
  x *= 0x94D049BB133111EB;
  x ^= x >> 31;
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string s;
  for (int i = 0; i < 6; ++i) {
    s += letters[x % 62];
    x /= 62;
  }
  return s;
}

// The folder's entries on the disk. A file system that keeps no such thing
// (or cannot sync a folder) has nothing to sync.
bool syncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return errno == EACCES || errno == ENOTDIR;
  const bool synced = fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP || errno == ENOSYS;
  const int reason = errno;
  const bool closed = close(fd) == 0;
  errno = synced ? errno : reason;
  return synced && closed;
}

} // namespace

bool SafeFile::fail(std::string& error, int reason) {
  return fail(error, std::strerror(reason ? reason : EIO));
}

bool SafeFile::fail(std::string& error, const char* reason) {
  error = path_ + ": " + reason;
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
  if (!resolveLinks(path, target_))
    return fail(error, errno);
  struct stat info {};
  const bool exists = stat(target_.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode))
    return fail(error, EISDIR);
  if (exists && writeProtected(target_, info))
    return fail(error, "write-protected");
  if (exists && !S_ISREG(info.st_mode)) {
    // Nothing to rename into place: a FIFO or a device takes the bytes as
    // they come. Opened without waiting, so that a FIFO nobody reads is said
    // at once.
    direct_ = true;
    const int fd = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENXIO && S_ISFIFO(info.st_mode))
        return fail(error, "a FIFO with no reader yet");
      return fail(error, errno);
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
      fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    file_ = fdopen(fd, "wb");
    if (!file_) {
      const int reason = errno;
      close(fd);
      return fail(error, reason);
    }
    ownsStream_ = true;
    return true;
  }
  const std::string folder = folderOf(target_);
  reclaimLeftovers(folder, temporaryOwner);
  std::string pattern = folder + "/." + nameOf(target_) + "." + processIdTag() + ".XXXXXX";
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
  synced_ = false;
  return true;
}

bool SafeFile::settle(std::string& error) {
  if (!file_)
    return fail(error, EBADF);
  errno = 0;
  if (std::fflush(file_) != 0 || std::ferror(file_))
    return fail(error, errno);
  // A FIFO or a device has nothing to keep.
  if (!direct_ && fsync(fileno(file_)) != 0)
    return fail(error, errno);
  synced_ = true;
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

bool SafeFile::ready(std::string& error, bool sync) {
  if (direct_ || temporary_.empty())
    return closeStream(error);
  if (sync && !synced_) {
    if (file_) {
      if (!settle(error))
        return false;
    } else {
      // Written by a library that opened it by name.
      const int fd = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0)
        return fail(error, errno);
      const bool synced = fsync(fd) == 0;
      const int reason = errno;
      close(fd);
      if (!synced)
        return fail(error, reason);
      synced_ = true;
    }
  }
  return closeStream(error);
}

void SafeFile::keepOldTarget() {
  struct stat info {};
  if (lstat(target_.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return;
  const std::string stem = folderOf(target_) + "/." + nameOf(target_) + "." + processIdTag() + ".";
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string name = stem + randomLetters();
    oldSlot_ = claimSlot(name);
    if (link(target_.c_str(), name.c_str()) == 0) {
      old_ = name;
      return;
    }
    releaseSlot(oldSlot_);
    if (errno != EEXIST)
      return;
  }
}

void SafeFile::putBackOldTarget() {
  if (!renamed_)
    return;
  if (!old_.empty()) {
    if (std::rename(old_.c_str(), target_.c_str()) == 0) {
      old_.clear();
      releaseSlot(oldSlot_);
    }
  } else if (!hadOld_) {
    unlink(target_.c_str());
  }
  renamed_ = false;
  temporary_.clear();
}

void SafeFile::dropOldTarget() {
  if (!old_.empty())
    unlink(old_.c_str());
  old_.clear();
  releaseSlot(oldSlot_);
}

void SafeFile::finished() {
  dropOldTarget();
  releaseSlot(slot_);
  temporary_.clear();
  target_.clear();
  path_.clear();
  direct_ = false;
  synced_ = false;
  renamed_ = false;
  hadOld_ = false;
}

bool SafeFile::commit(std::string& error, bool sync) {
  if (!ready(error, sync))
    return false;
  if (temporary_.empty()) {
    finished();
    return true;
  }
  hadOld_ = access(target_.c_str(), F_OK) == 0;
  if (sync)
    keepOldTarget();
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0)
    return fail(error, errno);
  renamed_ = true;
  releaseSlot(slot_);
  if (sync && !syncFolder(folderOf(target_))) {
    const int reason = errno;
    putBackOldTarget();
    return fail(error, reason);
  }
  finished();
  return true;
}

void SafeFile::cancel() {
  if (file_ && ownsStream_)
    std::fclose(file_);
  file_ = nullptr;
  if (!temporary_.empty() && !renamed_)
    unlink(temporary_.c_str());
  dropOldTarget();
  releaseSlot(slot_);
  temporary_.clear();
  target_.clear();
  direct_ = false;
  synced_ = false;
  renamed_ = false;
  hadOld_ = false;
}

bool writeWholeFile(const std::string& path, const void* data, size_t bytes, std::string& error) {
  SafeFile file;
  return file.open(path, error) && file.write(data, bytes, error) && file.commit(error);
}

bool commitTogether(const std::vector<SafeFile*>& files, std::string& error) {
  const auto cancelAll = [&files]() {
    for (SafeFile* file : files)
      file->cancel();
  };
  for (SafeFile* file : files) {
    if (!file->ready(error, true)) {
      cancelAll();
      return false;
    }
  }
  // An interrupt between two renames would leave some replaced and some not.
  sigset_t interrupts, before;
  sigemptyset(&interrupts);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP})
    sigaddset(&interrupts, signal);
  pthread_sigmask(SIG_BLOCK, &interrupts, &before);
  SafeFile* failed = nullptr;
  int reason = 0;
  for (SafeFile* file : files) {
    if (file->temporary_.empty())
      continue;
    file->hadOld_ = access(file->target_.c_str(), F_OK) == 0;
    file->keepOldTarget();
    if (std::rename(file->temporary_.c_str(), file->target_.c_str()) != 0) {
      reason = errno;
      failed = file;
      break;
    }
    file->renamed_ = true;
    releaseSlot(file->slot_);
  }
  std::set<std::string> folders;
  for (SafeFile* file : files) {
    if (failed)
      break;
    if (!file->renamed_ || !folders.insert(folderOf(file->target_)).second)
      continue;
    if (!syncFolder(folderOf(file->target_))) {
      reason = errno;
      failed = file;
    }
  }
  if (failed) {
    for (auto file = files.rbegin(); file != files.rend(); ++file)
      (*file)->putBackOldTarget();
    error = failed->path_ + ": " + std::strerror(reason ? reason : EIO);
    cancelAll();
  } else {
    for (SafeFile* file : files)
      file->finished();
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return !failed;
}
