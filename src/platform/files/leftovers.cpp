// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/files/leftovers.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <utility>

#include "platform/files/os_calls.h"

namespace {

// Deletes entries whose names carry the id of a process that has ended. reclaimLeftovers asks idOf
// for the id in each name, then checks the process and the owner before it removes anything;
// errors are dropped, so a sweep is silent.
std::mutex sweptLock;
std::set<std::pair<std::string, long (*)(const std::string&)>> swept;

bool isNameLetter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

std::string processIdTag() {
  return std::to_string(processId());
}

long processIdIn(const std::string& name, const std::string& prefix, char separator) {
  // The least after the prefix is one digit, the separator and six characters. With prefix "tmp."
  // and separator '.', "tmp.123.aB3xY9" has 14 characters, so tail is 7 and the digits are "123".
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
  // Nine digits fit a 32-bit long, and refusing a leading zero also refuses id 0.
  if (digits.empty() || digits.size() > 9 || digits[0] == '0' ||
      digits.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  return std::atol(digits.c_str());
}

void reclaimLeftovers(const std::string& folder, long (*idOf)(const std::string& name)) {
  {
    std::lock_guard<std::mutex> lock(sweptLock);
    if (!swept.insert({folder, idOf}).second)
      return;
  }
  namespace fs = std::filesystem;
  std::error_code ec;
  for (fs::directory_iterator entry(pathOf(folder), ec), end; !ec && entry != end;
       entry.increment(ec)) {
    const long owner = idOf(textOf(entry->path().filename()));
    if (owner <= 0 || !processGone(owner))
      continue;
    const std::string path = textOf(entry->path());
    if (!ownedByUser(path))
      continue;
    std::error_code ignored;
    // The link itself is looked at, so a symbolic link matches neither branch and stays.
    const fs::file_status status = entry->symlink_status(ignored);
    if (fs::is_regular_file(status))
      fs::remove(entry->path(), ignored);
    else if (fs::is_directory(status))
      fs::remove_all(entry->path(), ignored);
  }
}
