// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/viewer/settings_store.h"

#include <algorithm>
#include <cstdio>
#include <vector>

// Loads the settings once, then gathers changes in memory and writes the whole file after a delay.
// open resets the state and decides whether changes are kept at all. remember puts a change into
// the parsed file and marks it dirty; flush writes it when the host calls it with a late enough
// time or with force. As nothing turns dirty while keeping_ is false, flush needs no check of its
// own.
ViewerSettings SettingsStore::open(const std::string& path, const char* program) {
  program_ = program;
  path_ = path;
  file_ = SettingsFile{};
  keeping_ = false;
  dirty_ = false;
  failed_ = false;
  if (path.empty())
    return ViewerSettings{};
  std::string text;
  std::string error;
  if (!readSettingsText(path, text, error)) {
    std::fprintf(stderr, "%s: %s; the settings are not read, nor written over\n", program,
                 error.c_str());
    return ViewerSettings{};
  }
  keeping_ = true;
  std::vector<SettingsProblem> problems;
  file_ = parseSettings(text.empty() ? newSettingsText() : text, problems);
  const ViewerSettings values = readViewerSettings(file_, problems);
  // The reader finds a line's form before its value: told in the file's order.
  std::stable_sort(
      problems.begin(), problems.end(),
      [](const SettingsProblem& a, const SettingsProblem& b) { return a.line < b.line; });
  for (const SettingsProblem& p : problems)
    std::fprintf(stderr, "%s: %s:%d: %s\n", program, path.c_str(), p.line, p.message.c_str());
  return values;
}

void SettingsStore::remember(const char* key, const std::string& value, uint64_t nowNs) {
  if (!keeping_)
    return;
  const std::string* now = settingValue(file_, key);
  if (now && *now == value)
    return;
  setSetting(file_, key, value);
  // Only the first change of a burst sets the time: changes at 0, 200 and 400 ms are all due at
  // 500 ms, and a steady stream cannot put the write off.
  if (!dirty_)
    dueNs_ = nowNs + WRITE_DELAY_NS;
  dirty_ = true;
}

void SettingsStore::flush(uint64_t nowNs, bool force) {
  if (!dirty_ || (!force && nowNs < dueNs_))
    return;
  // Cleared before the write, so a failure is not retried on every flush. The values stay in file_
  // and go out with the next change.
  dirty_ = false;
  std::string error;
  if (writeSettingsText(path_, formatSettings(file_), error)) {
    failed_ = false;
    return;
  }
  if (!failed_)
    std::fprintf(stderr, "%s: %s; the settings are not kept\n", program_.c_str(), error.c_str());
  failed_ = true;
}
