// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/versions/version_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/files/interrupt_cleanup.h"
#include "platform/files/show_folder.h"
#include "platform/pc/pc.h"

namespace fs = std::filesystem;

namespace {

// The laid folder and its files, in plain characters a signal handler may
// read; each path is noted before its file is made.
constexpr int MAX_FILES = 16;
char laidFolder[PATH_MAX];
char laidFiles[MAX_FILES][PATH_MAX];
std::atomic<int> laidFileCount{0};
std::atomic<bool> folderLaid{false};

bool cleanupInstalled = false;

// Only unlink and rmdir: safe in a signal handler.
void removeLaidFiles() {
  if (!folderLaid.exchange(false))
    return;
  for (int i = laidFileCount.load() - 1; i >= 0; --i)
    unlink(laidFiles[i]);
  laidFileCount.store(0);
  rmdir(laidFolder);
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

bool notePath(char (&slot)[PATH_MAX], const std::string& path, std::string& error) {
  if (path.size() >= PATH_MAX) {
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
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < size) {
    const ssize_t wrote = write(fd, data + done, size - done);
    if (wrote < 0 && errno == EINTR)
      continue;
    if (wrote <= 0) {
      error = path + ": " + std::strerror(wrote < 0 ? errno : ENOSPC);
      close(fd);
      return false;
    }
    done += static_cast<size_t>(wrote);
  }
  if (close(fd) != 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// One of the show's own files, or false when own has none by that name (or
// no readable one: the show then says what it lacks, as without a version).
bool readOwnFile(const std::string& path, std::vector<uint8_t>& bytes) {
  const char* reason = nullptr;
  std::FILE* file = fileOpenRead(path.c_str(), reason);
  if (!file)
    return false;
  bytes.clear();
  uint8_t piece[1 << 16];
  size_t got = 0;
  while ((got = std::fread(piece, 1, sizeof piece, file)) > 0)
    bytes.insert(bytes.end(), piece, piece + got);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  return !failed;
}

bool holdsFile(const std::vector<VersionFile>& files, const std::string& name) {
  for (const VersionFile& file : files) {
    if (file.name == name)
      return true;
  }
  return false;
}

} // namespace

bool layVersionFolder(const std::vector<VersionFile>& files, const std::string& own,
                      const std::vector<std::string>& names, std::string& folder,
                      std::string& error) {
  removeVersionFolder();
  installCleanup();
  std::error_code ec;
  // Absolute, so that its paths still name it once it is the current folder.
  const fs::path temporary = fs::absolute(fs::temp_directory_path(ec), ec);
  if (ec) {
    error = "no temporary folder to lay the version in: " + ec.message();
    return false;
  }
  std::string pattern = (temporary / "zebranium-version-XXXXXX").string();
  if (!notePath(laidFolder, pattern, error))
    return false;
  if (!mkdtemp(pattern.data())) {
    error = "cannot make a folder in " + temporary.string() + ": " + std::strerror(errno);
    return false;
  }
  std::memcpy(laidFolder, pattern.c_str(), pattern.size() + 1);
  laidFileCount.store(0);
  folderLaid.store(true);
  for (const std::string& name : names) {
    std::vector<uint8_t> bytes;
    if (own.empty() || holdsFile(files, name) || !readOwnFile(own + "/" + name, bytes))
      continue;
    if (!writeLaidFile(pattern, name, bytes.data(), bytes.size(), error)) {
      removeVersionFolder();
      return false;
    }
  }
  for (const VersionFile& file : files) {
    if (!writeLaidFile(pattern, file.name, file.bytes.data(), file.bytes.size(), error)) {
      removeVersionFolder();
      return false;
    }
  }
  folder = pattern;
  return true;
}

void removeVersionFolder() {
  if (!folderLaid.load())
    return;
  const std::string folder = laidFolder;
  removeLaidFiles();
  // Anything else that came to lie there goes too; the folder was ours.
  std::error_code ec;
  fs::remove_all(folder, ec);
}

bool playFolderOf(const std::string& data, const std::vector<std::string>& names,
                  std::string& folder, std::string& error) {
  std::error_code ec;
  if (fs::is_directory(data, ec)) {
    if (access(data.c_str(), X_OK) != 0) {
      error = data + ": " + std::strerror(errno);
      return false;
    }
    folder = data;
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
