// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/files/leftovers.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <utility>

namespace {

std::mutex sweptLock;
std::set<std::pair<std::string, pid_t (*)(const std::string&)>> swept;

bool isNameLetter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

std::string processIdTag() {
  return std::to_string(static_cast<long>(getpid()));
}

bool processGone(pid_t pid) {
#ifdef __EMSCRIPTEN__
  // Every program there has the same id: none can tell another's.
  (void)pid;
  return false;
#else
  if (pid <= 0 || pid == getpid())
    return false;
  return kill(pid, 0) != 0 && errno == ESRCH;
#endif
}

pid_t processIdIn(const std::string& name, const std::string& prefix, char separator) {
  if (name.size() < prefix.size() + 8 || name.compare(0, prefix.size(), prefix) != 0)
    return -1;
  const size_t tail = name.size() - 7;
  if (name[tail] != separator)
    return -1;
  for (size_t i = tail + 1; i < name.size(); ++i) {
    if (!isNameLetter(name[i]))
      return -1;
  }
  const std::string digits = name.substr(prefix.size(), tail - prefix.size());
  if (digits.empty() || digits.size() > 9 || digits[0] == '0')
    return -1;
  for (char c : digits) {
    if (c < '0' || c > '9')
      return -1;
  }
  return static_cast<pid_t>(std::atol(digits.c_str()));
}

void reclaimLeftovers(const std::string& folder, pid_t (*idOf)(const std::string& name)) {
  {
    std::lock_guard<std::mutex> lock(sweptLock);
    if (!swept.insert({folder, idOf}).second)
      return;
  }
  DIR* dir = opendir(folder.c_str());
  if (!dir)
    return;
  const uid_t user = geteuid();
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    const pid_t owner = idOf(name);
    if (owner <= 0 || !processGone(owner))
      continue;
    const std::string path = folder + "/" + name;
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || info.st_uid != user)
      continue;
    if (S_ISREG(info.st_mode)) {
      unlink(path.c_str());
    } else if (S_ISDIR(info.st_mode)) {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  }
  closedir(dir);
}
