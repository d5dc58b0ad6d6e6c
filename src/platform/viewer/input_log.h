// SPDX-License-Identifier: GPL-2.0-or-later
// The keys the show saw, with the show's times: every press and release the
// machine got from the viewer's keyboard (the setup dialog's choices too),
// each at a whole microsecond of the show's own time.
//
// A key event of the host's keyboard waits here until the show's time next
// moves on (a debt paid, a wait, a key waited for) and reaches the machine
// within that step, at a microsecond of its own. The runner delivers a
// scripted key at the first step that reaches its time, so a run fed the
// same keys at the same times (zebranium-render --keys, or the replay behind
// a jump) sees every one of them where this run saw it.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct LoggedKey {
  uint64_t atNs = 0; // a whole microsecond of the show's time
  uint8_t scanCode = 0;
  uint8_t ascii = 0;
  bool pressed = false;
};

class InputLog {
public:
  static constexpr uint64_t GRAIN_NS = 1000; // a --keys list's microsecond

  // ---- keys of the viewer's keyboard
  void push(uint8_t scanCode, uint8_t ascii, bool pressed);
  bool waiting() const { return !waiting_.empty(); }
  // What port 0x60 will show once every waiting event has arrived.
  uint8_t latch() const;
  // The show's time moved on from fromNs to toNs in one step: waiting events
  // reach the machine, in order, each at a microsecond of its own in
  // (fromNs, toNs]; those that find none wait for the next step.
  void deliver(uint64_t fromNs, uint64_t toNs);
  // The show waits for a key, its time at fromNs: when a press waits, it
  // and what came before it reach the machine after fromNs, the press at the
  // first free microsecond from atLeastNs on, which atNs tells. False when no
  // press waits.
  bool deliverPress(uint64_t fromNs, uint64_t atLeastNs, uint64_t& atNs);
  // Nothing the show sees from now on comes before atNs (a jump's moment).
  void startFrom(uint64_t atNs);
  // Waiting events are forgotten (a jump leaves them behind).
  void dropWaiting() { waiting_.clear(); }

  // ---- the replay behind a jump
  // A fresh program: the kept keys are fed again from the first.
  void rewind();
  // A fresh program in another instance, given the keys to feed.
  void keep(std::vector<LoggedKey> keys);
  // Nothing is fed again: the program that saw them goes on.
  void skipToEnd();
  // The kept keys up to toNs reach the machine.
  void replayTo(uint64_t toNs);
  // When the next kept press not fed yet is due; false when none is left.
  bool nextPress(uint64_t& atNs) const;
  // The keys not fed again go: they belonged to a future left behind.
  void keepReplayed();

  // The keys of this run so far, in the order the machine got them.
  const std::vector<LoggedKey>& keys() const { return keys_; }
  void clear();

private:
  void arrive(LoggedKey key);

  std::vector<LoggedKey> keys_;
  size_t fed_ = 0; // how many of keys_ the machine has had in this program
  std::deque<LoggedKey> waiting_;
  uint64_t lastNs_ = 0; // the latest time given to a key
};

// The keys as a --keys list for zebranium-render (@FILE): one KEY@SECONDS:HOLD
// a line, after lines of comment ("# ..."), each note one of them. Every press
// is held until its key's next release; one still down at endNs is released
// a microsecond after it. A press repeated while held (the typematic) shares
// that release.
std::string keyListText(const std::vector<LoggedKey>& keys, uint64_t endNs,
                        const std::vector<std::string>& notes);

// Seconds of the show's time as a --keys list writes them: whole
// microseconds, no trailing zeros ("12.5", "0.000001").
std::string keySeconds(uint64_t ns);
