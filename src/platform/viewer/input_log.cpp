// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/viewer/input_log.h"

#include <algorithm>

#include "platform/pc/machine.h"
#include "platform/viewer/key_names.h"

namespace {

// The first whole microsecond after ns.
uint64_t slotAfter(uint64_t ns) {
  // Division drops the part of a microsecond and the added one makes the result strictly later:
  // 2000 and 2500 both give 3000.
  return (ns / InputLog::GRAIN_NS + 1) * InputLog::GRAIN_NS;
}

// The first whole microsecond at or after ns.
uint64_t slotFrom(uint64_t ns) {
  return ns % InputLog::GRAIN_NS == 0 ? ns : slotAfter(ns);
}

} // namespace

// The event has no time yet and is not in keys_; deliver or deliverPress stamps it and hands it to
// arrive.
void InputLog::push(uint8_t scanCode, uint8_t ascii, bool pressed) {
  LoggedKey key;
  key.scanCode = scanCode;
  key.ascii = ascii;
  key.pressed = pressed;
  waiting_.push_back(key);
}

uint8_t InputLog::latch() const {
  if (waiting_.empty())
    return machineKeyboardLatch();
  // The newest waiting event arrives last, so it alone decides what the latch ends up holding.
  const LoggedKey& last = waiting_.back();
  return last.pressed ? last.scanCode : static_cast<uint8_t>(last.scanCode | SCAN_RELEASE);
}

void InputLog::arrive(LoggedKey key) {
  lastNs_ = key.atNs;
  keys_.push_back(key);
  // A live key counts as fed at once, so replayTo does not send it a second time. Kept keys still
  // unfed would be skipped with it, so keepReplayed must cut them off first.
  fed_ = keys_.size();
  keyEvent(key.scanCode, key.ascii, key.pressed);
}

void InputLog::deliver(uint64_t fromNs, uint64_t toNs) {
  // Starting after lastNs_ as well as fromNs keeps times strictly rising across steps. With three
  // events waiting and a step from 5000 to 7000, two arrive at 6000 and 7000 and the third stays
  // queued.
  for (uint64_t slot = slotAfter(std::max(fromNs, lastNs_)); slot <= toNs && !waiting_.empty();
       slot += GRAIN_NS) {
    LoggedKey key = waiting_.front();
    waiting_.pop_front();
    key.atNs = slot;
    arrive(key);
  }
}

bool InputLog::deliverPress(uint64_t fromNs, uint64_t atLeastNs, uint64_t& atNs) {
  const auto press =
      std::find_if(waiting_.begin(), waiting_.end(), [](const LoggedKey& k) { return k.pressed; });
  if (press == waiting_.end())
    return false;
  const auto before = static_cast<uint64_t>(press - waiting_.begin());
  uint64_t slot = slotAfter(std::max(fromNs, lastNs_));
  // The press needs a slot behind the events before it and may not come before atLeastNs. With one
  // event ahead, fromNs 5000 and atLeastNs 9500, that event gets 6000 and the press 10000.
  const uint64_t pressAt = std::max(slot + before * GRAIN_NS, slotFrom(atLeastNs));
  for (uint64_t i = 0; i <= before; ++i) {
    LoggedKey key = waiting_.front();
    waiting_.pop_front();
    key.atNs = i == before ? pressAt : slot;
    slot += GRAIN_NS;
    arrive(key);
  }
  atNs = pressAt;
  return true;
}

void InputLog::startFrom(uint64_t atNs) {
  lastNs_ = std::max(lastNs_, atNs);
}

void InputLog::rewind() {
  // keys_ stays as it is; lastNs_ returns to zero because the fresh program's time starts over.
  fed_ = 0;
  lastNs_ = 0;
  waiting_.clear();
}

void InputLog::keep(std::vector<LoggedKey> keys) {
  keys_ = std::move(keys);
  rewind();
}

void InputLog::skipToEnd() {
  fed_ = keys_.size();
  waiting_.clear();
}

void InputLog::replayTo(uint64_t toNs) {
  // Relies on keys_ being in time order: the first key later than toNs ends the loop. Nothing is
  // added to keys_ here.
  while (fed_ < keys_.size() && keys_[fed_].atNs <= toNs) {
    const LoggedKey& key = keys_[fed_++];
    lastNs_ = key.atNs;
    keyEvent(key.scanCode, key.ascii, key.pressed);
  }
}

bool InputLog::nextPress(uint64_t& atNs) const {
  for (size_t i = fed_; i < keys_.size(); ++i) {
    if (keys_[i].pressed) {
      atNs = keys_[i].atNs;
      return true;
    }
  }
  return false;
}

void InputLog::keepReplayed() {
  keys_.resize(fed_);
  waiting_.clear();
}

void InputLog::clear() {
  keys_.clear();
  fed_ = 0;
  waiting_.clear();
  lastNs_ = 0;
}

std::string keySeconds(uint64_t ns) {
  const uint64_t us = ns / InputLog::GRAIN_NS;
  std::string text = std::to_string(us / 1000000);
  uint64_t fraction = us % 1000000;
  if (fraction == 0)
    return text;
  std::string digits = std::to_string(fraction);
  // Leading zeros restore the place value: 1000 ns is 1 microsecond, padded to "000001". A zero
  // fraction has returned already, so the trimming below stops at a nonzero digit.
  digits.insert(0, 6 - digits.size(), '0');
  while (digits.back() == '0')
    digits.pop_back();
  return text + "." + digits;
}

std::string keyListText(const std::vector<LoggedKey>& keys, uint64_t endNs,
                        const std::vector<std::string>& notes) {
  std::string text;
  for (const std::string& note : notes)
    text += "# " + note + "\n";
  for (size_t i = 0; i < keys.size(); ++i) {
    const LoggedKey& key = keys[i];
    if (!key.pressed)
      continue;
    // Used when no release follows. The max keeps the hold at least a microsecond long even for a
    // press later than endNs.
    uint64_t releaseNs = std::max(endNs, key.atNs) + InputLog::GRAIN_NS;
    for (size_t j = i + 1; j < keys.size(); ++j) {
      if (!keys[j].pressed && keys[j].scanCode == key.scanCode) {
        releaseNs = keys[j].atNs;
        break;
      }
    }
    PcKey named;
    named.scanCode = key.scanCode;
    named.ascii = key.ascii;
    text += keyNameOf(named) + "@" + keySeconds(key.atNs) + ":" + keySeconds(releaseNs - key.atNs) +
            "\n";
  }
  return text;
}
