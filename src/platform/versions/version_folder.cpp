// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/versions/version_folder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/files/interrupt_cleanup.h"
#include "platform/files/leftovers.h"
#include "platform/files/os_calls.h"
#include "platform/files/show_folder.h"
#include "platform/pc/pc.h"

namespace fs = std::filesystem;

namespace {

// The laid folder and its files, in plain characters a signal handler may
// read; each path is noted before its file is made.
constexpr int MAX_FILES = 16;
constexpr size_t MAX_PATH_BYTES = 4096;
char laidFolder[MAX_PATH_BYTES];
char laidFiles[MAX_FILES][MAX_PATH_BYTES];
std::atomic<int> laidFileCount{0};
std::atomic<bool> folderLaid{false};

bool cleanupInstalled = false;

constexpr const char* FOLDER_PREFIX = "zebranium-version-";

long folderOwner(const std::string& name) {
  return processIdIn(name, FOLDER_PREFIX, '-');
}

// Only removals: safe in an interrupt's cleanup.
void removeLaidFiles() {
  if (!folderLaid.exchange(false))
    return;
  for (int i = laidFileCount.load() - 1; i >= 0; --i)
    removeFileNow(laidFiles[i]);
  laidFileCount.store(0);
  removeEmptyFolderNow(laidFolder);
}

extern "C" void atVersionFolderExit() {
  removeVersionFolder();
}

void installCleanup() {
  if (cleanupInstalled)
    return;
  cleanupInstalled = true;
  std::atexit(atVersionFolderExit);
  addInterruptCleanup(removeLaidFiles);
}

bool notePath(char (&slot)[MAX_PATH_BYTES], const std::string& path, std::string& error) {
  if (path.size() >= MAX_PATH_BYTES) {
    error = path + ": " + std::strerror(ENAMETOOLONG);
    return false;
  }
  std::memcpy(slot, path.c_str(), path.size() + 1);
  return true;
}

bool writeLaidFile(const std::string& folder, const std::string& name, const uint8_t* data,
                   size_t size, std::string& error) {
  const std::string path = folder + "/" + name;
  const int count = laidFileCount.load();
  if (count >= MAX_FILES) {
    error = "more than " + std::to_string(MAX_FILES) + " files to lay";
    return false;
  }
  if (!notePath(laidFiles[count], path, error))
    return false;
  laidFileCount.store(count + 1);
  int reason = 0;
  std::FILE* file = createPrivateFile(path, reason);
  if (!file) {
    error = path + ": " + std::strerror(reason);
    return false;
  }
  errno = 0;
  const bool wrote = size == 0 || std::fwrite(data, 1, size, file) == size;
  reason = errno;
  const bool flushed = std::fflush(file) == 0;
  if (!flushed && reason == 0)
    reason = errno;
  const bool closed = std::fclose(file) == 0;
  if (!wrote || !flushed || !closed) {
    error = path + ": " + std::strerror(reason ? reason : (errno ? errno : ENOSPC));
    return false;
  }
  return true;
}

enum class OwnFile { Read, None, Failed };

// One of the show's own files. None when own has none by that name, or no
// regular file: the show then says what it lacks, as without a version.
// Failed, with "PATH: reason", when it is there and cannot be read (memory
// ran out, a device failed): left out, it would be said to be missing.
OwnFile readOwnFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  const char* reason = nullptr;
  std::FILE* file = fileOpenRead(path.c_str(), reason);
  if (!file) {
    if (std::strcmp(reason, FILE_NOT_REGULAR) == 0 ||
        std::strcmp(reason, std::strerror(ENOENT)) == 0)
      return OwnFile::None;
    error = path + ": " + reason;
    return OwnFile::Failed;
  }
  bytes.clear();
  uint8_t piece[1 << 16];
  size_t got = 0;
  while ((got = std::fread(piece, 1, sizeof piece, file)) > 0)
    bytes.insert(bytes.end(), piece, piece + got);
  const bool failed = std::ferror(file) != 0;
  const int cause = errno;
  std::fclose(file);
  if (failed) {
    error = path + ": " + std::strerror(cause ? cause : EIO);
    return OwnFile::Failed;
  }
  return OwnFile::Read;
}

bool holdsFile(const std::vector<VersionFile>& files, const std::string& name) {
  for (const VersionFile& file : files) {
    if (file.name == name)
      return true;
  }
  return false;
}

// A new private folder, noted for its removal; "" with the reason when none
// can be made.
std::string makeLaidFolder(std::string& error) {
  removeVersionFolder();
  installCleanup();
  std::error_code ec;
  // Absolute, so that its paths still name it once it is the current folder.
  const fs::path temporary = fs::absolute(fs::temp_directory_path(ec), ec);
  if (ec) {
    error = "no temporary folder to lay the version in: " + ec.message();
    return "";
  }
  reclaimLeftovers(textOf(temporary), folderOwner);
  const std::string prefix = FOLDER_PREFIX + processIdTag() + "-";
  std::string pattern = textOf(temporary / (prefix + "XXXXXX"));
  if (!notePath(laidFolder, pattern, error))
    return "";
  int reason = 0;
  if (!makePrivateFolder(textOf(temporary), prefix, pattern, reason)) {
    error = "cannot make a folder in " + textOf(temporary) + ": " + std::strerror(reason);
    return "";
  }
  std::memcpy(laidFolder, pattern.c_str(), pattern.size() + 1);
  laidFileCount.store(0);
  folderLaid.store(true);
  return pattern;
}

// The file at path laid in the folder as name: Read once it is, None when
// there is none to lay, Failed (with error) when it cannot be read or laid.
OwnFile layOwnFile(const std::string& pattern, const std::string& path, const std::string& name,
                   std::string& error) {
  std::vector<uint8_t> bytes;
  const OwnFile read = readOwnFile(path, bytes, error);
  if (read == OwnFile::Read && !writeLaidFile(pattern, name, bytes.data(), bytes.size(), error))
    return OwnFile::Failed;
  return read;
}

// What is laid so far goes with a step that failed.
bool notLaid() {
  removeVersionFolder();
  return false;
}

// Whether anything (a file, a folder, a link) stands at path.
bool isPresent(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(pathOf(path), ec));
}

} // namespace

bool layVersionFolder(const std::vector<VersionFile>& files, const std::string& own,
                      const std::vector<std::string>& names, std::string& folder,
                      std::string& error) {
  const std::string pattern = makeLaidFolder(error);
  if (pattern.empty())
    return false;
  for (const std::string& name : names)
    if (!own.empty() && !holdsFile(files, name) &&
        layOwnFile(pattern, own + "/" + name, name, error) == OwnFile::Failed)
      return notLaid();
  for (const VersionFile& file : files)
    if (!writeLaidFile(pattern, file.name, file.bytes.data(), file.bytes.size(), error))
      return notLaid();
  folder = pattern;
  return true;
}

void reclaimVersionFolders() {
  std::error_code ec;
  const fs::path temporary = fs::absolute(fs::temp_directory_path(ec), ec);
  if (!ec)
    reclaimLeftovers(textOf(temporary), folderOwner);
}

void removeVersionFolder() {
  if (!folderLaid.load())
    return;
  const std::string folder = laidFolder;
  removeLaidFiles();
  // Anything else that came to lie there goes too; the folder was ours.
  std::error_code ec;
  fs::remove_all(pathOf(folder), ec);
}

bool layFolderVersion(const std::string& data, const std::string& own,
                      const std::vector<std::string>& names, std::string& folder,
                      std::string& error) {
  const std::string pattern = makeLaidFolder(error);
  if (pattern.empty())
    return false;
  for (const std::string& name : names) {
    const std::string mine = data + "/" + name;
    bool laid = true;
    if (isPresent(mine)) {
      // Read as the show reads its files: what it would refuse is refused.
      const char* reason = nullptr;
      std::error_code ec;
      if (fs::is_regular_file(pathOf(mine), ec) &&
          fs::file_size(pathOf(mine), ec) > VERSION_FILE_LIMIT) {
        // As a zip's file is held to it: a copy is made in memory.
        error = mine + ": larger than the " + std::to_string(VERSION_FILE_LIMIT >> 20) +
                " MiB a version's file may hold";
        laid = false;
      } else if (std::FILE* file = fileOpenRead(mine.c_str(), reason)) {
        std::fclose(file);
        laid = layOwnFile(pattern, mine, name, error) == OwnFile::Read;
        if (!laid && error.empty())
          error = mine + ": " + std::strerror(EIO);
      } else {
        error = mine + ": " + (reason ? reason : std::strerror(EIO));
        laid = false;
      }
    } else if (!own.empty()) {
      laid = layOwnFile(pattern, own + "/" + name, name, error) != OwnFile::Failed;
    }
    if (!laid)
      return notLaid();
  }
  folder = pattern;
  return true;
}

bool playFolderOf(const std::string& data, const std::vector<std::string>& names,
                  std::string& folder, std::string& error) {
  std::error_code ec;
  if (fs::is_directory(pathOf(data), ec)) {
    int reason = 0;
    if (!mayEnterFolder(data, false, reason)) {
      error = data + ": " + std::strerror(reason);
      return false;
    }
    // A folder of some of the show's files is filled from the show's own, as
    // a zip is; one with all of them, or none, plays as it stands.
    const auto present =
        static_cast<size_t>(std::count_if(names.begin(), names.end(), [&](const std::string& n) {
          return isPresent(data + "/" + n);
        }));
    const std::string own = present == 0 || present == names.size()
                                ? std::string()
                                : findOwnShowFolder(names, processShowPlaces());
    if (own.empty() || fs::equivalent(pathOf(own), pathOf(data), ec)) {
      folder = data;
      return true;
    }
    if (!layFolderVersion(data, own, names, folder, error)) {
      error = data + ": " + error;
      return false;
    }
    return true;
  }
  std::vector<VersionFile> files;
  if (!readVersionZipFile(data, names, files, error))
    return false;
  const std::string own = findOwnShowFolder(names, processShowPlaces());
  if (!layVersionFolder(files, own, names, folder, error)) {
    error = data + ": " + error;
    return false;
  }
  return true;
}
