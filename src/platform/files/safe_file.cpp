// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/files/safe_file.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

#include "platform/files/interrupt_cleanup.h"
#include "platform/files/leftovers.h"
#include "platform/files/os_calls.h"

namespace {

// Temporary files not yet renamed, removed by a signal handler or at exit.
// Fixed slots of plain characters: a signal handler may only read them.
constexpr int SLOTS = 64;
constexpr size_t SLOT_PATH = 4096;
char slotPaths[SLOTS][SLOT_PATH];
std::atomic<bool> slotUsed[SLOTS];
// Taken by claimSlot() alone. releaseSlot() only clears a flag, and removeTemporaries() must not
// wait for a lock that the thread it interrupted may hold.
std::mutex slotLock;
bool cleanupInstalled = false;

void removeTemporaries() {
  for (int i = 0; i < SLOTS; ++i) {
    if (slotUsed[i].load())
      removeFileNow(slotPaths[i]);
  }
}

// Runs under slotLock, which is why a plain bool is enough to register the cleanup once.
void installCleanup() {
  if (cleanupInstalled)
    return;
  cleanupInstalled = true;
  std::atexit(removeTemporaries);
  addInterruptCleanup(removeTemporaries);
}

int claimSlot(const std::string& path) {
  // The path and its ending NUL must fit: 4095 characters at most.
  if (path.size() >= SLOT_PATH)
    return -1;
  std::lock_guard<std::mutex> lock(slotLock);
  installCleanup();
  for (int i = 0; i < SLOTS; ++i) {
    if (!slotUsed[i].load()) {
      // The path is copied before the flag is set, so a signal in between sees an unused slot,
      // never half a path.
      std::memcpy(slotPaths[i], path.c_str(), path.size() + 1);
      slotUsed[i].store(true);
      return i;
    }
  }
  // With -1 the file is written all the same; only its removal at exit or on a signal is given up,
  // while cancel() still removes it.
  return -1;
}

void releaseSlot(int& slot) {
  if (slot >= 0)
    slotUsed[slot].store(false);
  slot = -1;
}

std::string folderOf(const std::string& path) {
  const std::string folder = textOf(pathOf(path).parent_path());
  return folder.empty() ? "." : folder;
}

std::string nameOf(const std::string& path) {
  return textOf(pathOf(path).filename());
}

// The process that made a temporary file: ".NAME.PID.XXXXXX".
long temporaryOwner(const std::string& name) {
  if (name.size() < 11 || name[0] != '.')
    return -1;
  // Starts just left of the last dot to find the one before the process id: in ".a.12.ABCDEF" (12
  // characters) the search begins at 4 and stops at 2, leaving ".12.ABCDEF". A dot below 2 would
  // mean an empty NAME.
  const size_t dot = name.rfind('.', name.size() - 8);
  if (dot == std::string::npos || dot < 2)
    return -1;
  return processIdIn(name.substr(dot), ".", '.');
}

// Six letters and digits, different at every call.
std::string randomLetters() {
  // Calls within one clock tick still get different counter values; the mixing below spreads them
  // over the whole of x, whose lowest six base-62 digits pick the letters.
  static std::atomic<uint64_t> counter{0};
  uint64_t x =
      static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count()) ^
      (static_cast<uint64_t>(processId()) << 40) ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15);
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

} // namespace

bool SafeFile::fail(std::string& error, int reason) {
  // A stream can fail without setting errno; 0 would then read as success, so EIO stands in.
  return fail(error, std::strerror(reason ? reason : EIO));
}

bool SafeFile::fail(std::string& error, const char* reason) {
  // Built before cancel(), whose own calls may overwrite the text strerror() returned.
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
  int reason = 0;
  // The rename must hit the file at the end of the links; renaming over path itself would turn the
  // link into a plain file.
  if (!fileBehindLinks(path, target_, reason))
    return fail(error, reason);
  const PathKind kind = pathKind(target_);
  if (kind == PathKind::Folder)
    return fail(error, EISDIR);
  if (kind != PathKind::Missing && writeProtected(target_))
    return fail(error, "write-protected");
  if (kind == PathKind::Other) {
    // Nothing to rename into place: a FIFO or a device takes the bytes as
    // they come. Opened without waiting, so that a FIFO nobody reads is said
    // at once.
    direct_ = true;
    bool noReader = false;
    file_ = openDirectOutput(target_, noReader, reason);
    if (!file_)
      return noReader ? fail(error, "a FIFO with no reader yet") : fail(error, reason);
    ownsStream_ = true;
    return true;
  }
  reclaimLeftovers(folderOf(target_), temporaryOwner);
  file_ = createFileBeside(target_, temporary_, reason);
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
  // Bytes written after settle() need another sync in ready().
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
  int reason = 0;
  if (!direct_ && !syncFile(file_, reason))
    return fail(error, reason);
  synced_ = true;
  return true;
}

bool SafeFile::closeStream(std::string& error) {
  // The caller may have closed it before; commit() then still goes on to sync by name and rename.
  if (!file_)
    return true;
  errno = 0;
  const bool flushed = std::fflush(file_) == 0 && !std::ferror(file_);
  // Saved because fclose may change errno.
  const int reason = errno;
  std::FILE* file = file_;
  // Cleared first: on failure fail() calls cancel(), which would otherwise close the stream a
  // second time.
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
  // A settle() with no write() after it is not repeated.
  if (sync && !synced_) {
    if (file_) {
      if (!settle(error))
        return false;
    } else {
      // Written by a library that opened it by name.
      int reason = 0;
      if (!syncFileNamed(temporary_, reason))
        return fail(error, reason);
      synced_ = true;
    }
  }
  return closeStream(error);
}

void SafeFile::keepOldTarget() {
  if (pathKind(target_) != PathKind::File)
    return;
  const std::string stem = folderOf(target_) + "/." + nameOf(target_) + "." + processIdTag() + ".";
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string name = stem + randomLetters();
    // Claimed first: an interrupt right after the link still removes it.
    oldSlot_ = claimSlot(name);
    int reason = 0;
    if (linkFile(target_, name, reason)) {
      old_ = name;
      return;
    }
    releaseSlot(oldSlot_);
    // A taken name is worth another try; any other reason, such as a file system without hard
    // links, ends the search with old_ empty.
    if (reason != EEXIST)
      return;
  }
}

void SafeFile::putBackOldTarget() {
  if (!renamed_)
    return;
  int reason = 0;
  // hadOld_ with an empty old_ leaves the new file: removing it would leave nothing at the target.
  if (!old_.empty()) {
    if (replaceFile(old_, target_, reason)) {
      old_.clear();
      releaseSlot(oldSlot_);
    }
  } else if (!hadOld_) {
    removeFileNow(target_.c_str());
  }
  renamed_ = false;
  // The temporary name went with the rename, and with renamed_ now false cancel() would otherwise
  // try to remove it.
  temporary_.clear();
}

void SafeFile::dropOldTarget() {
  if (!old_.empty())
    removeFileNow(old_.c_str());
  old_.clear();
  releaseSlot(oldSlot_);
}

// Unlike cancel() this clears path_ too; cancel() keeps it, so path() still names a file that
// failed.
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
  hadOld_ = pathKind(target_) != PathKind::Missing;
  // Only the folder sync can fail past the rename, so without it no way back is needed.
  if (sync)
    keepOldTarget();
  int reason = 0;
  if (!replaceFile(temporary_, target_, reason))
    return fail(error, reason);
  renamed_ = true;
  // The temporary name is gone by now, so the slot must not go on naming it.
  releaseSlot(slot_);
  if (sync && !syncFolder(folderOf(target_), reason)) {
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
    removeFileNow(temporary_.c_str());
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
  // Flushing, syncing and closing can all fail, so they are done for every file while no target is
  // touched yet. A file that fails has cancelled itself; cancelAll() drops the rest.
  for (SafeFile* file : files) {
    if (!file->ready(error, true)) {
      cancelAll();
      return false;
    }
  }
  // An interrupt between two renames would leave some replaced and some not.
  holdInterrupts(true);
  SafeFile* failed = nullptr;
  int reason = 0;
  for (SafeFile* file : files) {
    if (file->temporary_.empty())
      continue;
    file->hadOld_ = pathKind(file->target_) != PathKind::Missing;
    file->keepOldTarget();
    if (!replaceFile(file->temporary_, file->target_, reason)) {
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
    const std::string folder = folderOf(file->target_);
    // insert().second is true once per folder, so two targets in one folder cost one sync.
    if (file->renamed_ && folders.insert(folder).second && !syncFolder(folder, reason))
      failed = file;
  }
  if (failed) {
    // Last first: if two files share a target, the second's old_ holds the first's new bytes, and
    // undoing in reverse ends with the original.
    for (auto file = files.rbegin(); file != files.rend(); ++file)
      (*file)->putBackOldTarget();
    error = failed->path_ + ": " + std::strerror(reason ? reason : EIO);
    cancelAll();
  } else {
    for (SafeFile* file : files)
      file->finished();
  }
  holdInterrupts(false);
  return !failed;
}
