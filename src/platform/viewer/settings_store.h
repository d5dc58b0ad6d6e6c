// SPDX-License-Identifier: GPL-2.0-or-later
// The window's settings file while the window runs: read once at the start,
// each problem in it told on standard error and none of them fatal; every
// change the viewer makes written back whole, a moment later, so that a
// burst of changes (a window dragged across the desktop) is one write.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files/settings_file.h"
#include "platform/viewer/viewer_settings.h"

class SettingsStore {
public:
  // A change is written this long after it, or when the window ends.
  static constexpr uint64_t WRITE_DELAY_NS = 500000000;

  // Reads the settings at path ("": none are kept) and tells, as
  // "<program>: PATH:LINE: ..." on standard error, what it cannot take. A
  // file that cannot be read at all is left as it is: nothing is written
  // over it in this run.
  ViewerSettings open(const std::string& path, const char* program);

  // The viewer changed key to value at nowNs; nothing when it is what the
  // file says already.
  void remember(const char* key, const std::string& value, uint64_t nowNs);
  // When a change is due to be written; UINT64_MAX when none waits.
  uint64_t dueNs() const { return dirty_ ? dueNs_ : UINT64_MAX; }
  // Writes what changed once it is due, or at once with force. A failure is
  // told once on standard error, and the next change tries again.
  void flush(uint64_t nowNs, bool force);

  // Whether changes are written (a path was given and its file is fine).
  bool keeping() const { return keeping_; }
  const std::string& path() const { return path_; }

private:
  std::string program_ = "zebranium";
  std::string path_;
  SettingsFile file_;
  bool keeping_ = false;
  bool dirty_ = false;
  bool failed_ = false;
  uint64_t dueNs_ = 0;
};
