// SPDX-License-Identifier: GPL-2.0-or-later
// Key events on their way to the keyboard controller. A key released before
// the program read port 0x60 even once keeps its make code there until the
// next read, or HOLD_NS at most, so that a quick tap is not lost between two
// polls; events that come after a held release wait behind it, in order.
// What it lets go goes into the input log, which hands it to the machine as
// the show's time moves on.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/viewer/input_log.h"

class TapHold {
public:
  static constexpr uint64_t HOLD_NS = 100000000ULL;

  explicit TapHold(InputLog& log) : log_(log) {}

  // A key event of the host's keyboard, delivered now or held. nowNs is the
  // host's real clock.
  void key(uint8_t scanCode, uint8_t ascii, bool pressed, uint64_t nowNs);
  // The program read port 0x60 (a read before the log has handed on what
  // waits in it has not seen that yet).
  void portRead();
  // Lets a held release go once HOLD_NS have passed.
  void releaseIfDue(uint64_t nowNs);
  // When the held release falls due; UINT64_MAX when none is held.
  uint64_t heldUntilNs() const;
  bool holding() const { return !held_.empty(); }

private:
  struct Event {
    uint8_t scanCode;
    uint8_t ascii;
    bool pressed;
  };
  bool mustHold(const Event& event) const;
  void deliver(const Event& event);
  void releaseHeld(uint64_t nowNs);

  InputLog& log_;
  std::deque<Event> held_; // a release not yet shown, and what came after it
  uint64_t heldSinceNs_ = 0;
  uint64_t seenNs_ = 0; // the latest time the host told
  uint64_t readsSincePress_ = 1;
};
