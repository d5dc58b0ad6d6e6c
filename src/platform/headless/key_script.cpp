// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/headless/key_script.h"

#include <algorithm>

// Keeps presses and releases in one list sorted by time and then by a running number, with next_
// marking the first change not yet taken. The constructor sorts the whole list in one go, while
// schedule inserts into the pending part from next_ on. nextAt, nextPress and pressComes read only
// that pending part, so a change already taken no longer counts.
KeyScript::KeyScript(const std::vector<ScriptedKey>& keys) {
  // The order is what scheduling them one by one gives (time, then the
  // order they were listed in).
  changes_.reserve(keys.size() * 2);
  for (const ScriptedKey& key : keys)
    addChanges(key);
  std::sort(changes_.begin(), changes_.end(), earlier);
}

bool KeyScript::earlier(const KeyChange& a, const KeyChange& b) {
  return a.atNs != b.atNs ? a.atNs < b.atNs : a.order < b.order;
}

void KeyScript::addChanges(const ScriptedKey& key) {
  const uint64_t at = key.atUs * 1000;
  changes_.push_back({at, order_++, key.scanCode, key.ascii, true});
  changes_.push_back({at + key.holdUs * 1000, order_++, key.scanCode, key.ascii, false});
}

void KeyScript::schedule(const ScriptedKey& key) {
  const size_t first = changes_.size();
  addChanges(key);
  for (size_t i = first; i < changes_.size(); ++i) {
    const KeyChange change = changes_[i];
    // The search starts at next_, so a change whose time has already passed becomes the next one
    // taken instead of landing among those behind next_.
    const auto at = std::upper_bound(changes_.begin() + static_cast<long>(next_),
                                     changes_.begin() + static_cast<long>(i), change, earlier);
    std::move_backward(at, changes_.begin() + static_cast<long>(i),
                       changes_.begin() + static_cast<long>(i) + 1);
    *at = change;
  }
}

uint64_t KeyScript::nextAt() const {
  return next_ < changes_.size() ? changes_[next_].atNs : UINT64_MAX;
}

bool KeyScript::nextPress(uint64_t& atNs) const {
  for (size_t i = next_; i < changes_.size(); ++i) {
    if (changes_[i].pressed) {
      atNs = changes_[i].atNs;
      return true;
    }
  }
  return false;
}

bool KeyScript::pressComes(uint8_t scanCode) const {
  for (size_t i = next_; i < changes_.size(); ++i)
    if (changes_[i].pressed && changes_[i].scanCode == scanCode)
      return true;
  return false;
}
