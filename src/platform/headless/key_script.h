// SPDX-License-Identifier: GPL-2.0-or-later
// The scripted keys of a headless run: each press and its release at their
// virtual times, met in time order and, at equal times, in the order the
// keys were listed (or scheduled).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/headless/headless.h"

struct KeyChange {
  uint64_t atNs;
  uint64_t order;
  uint8_t scanCode;
  uint8_t ascii;
  bool pressed;
};

class KeyScript {
public:
  // All at once, in n log n.
  explicit KeyScript(const std::vector<ScriptedKey>& keys);

  // A key scheduled while the program runs goes after every pending change
  // at or before its times.
  void schedule(const ScriptedKey& key);

  // When the next change is due; UINT64_MAX when none is left.
  uint64_t nextAt() const;
  // The next change, taken.
  KeyChange take() { return changes_[next_++]; }

  // When the next press still to come is due; false when none is.
  bool nextPress(uint64_t& atNs) const;
  // Whether a press of this key is still to come.
  bool pressComes(uint8_t scanCode) const;

private:
  static bool earlier(const KeyChange& a, const KeyChange& b);
  void addChanges(const ScriptedKey& key);

  std::vector<KeyChange> changes_;
  size_t next_ = 0;
  uint64_t order_ = 0;
};
