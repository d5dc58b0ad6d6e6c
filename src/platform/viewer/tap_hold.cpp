// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/viewer/tap_hold.h"

#include "platform/pc/machine.h"

bool TapHold::mustHold(const Event& event) const {
  return !event.pressed && readsSincePress_ == 0 && log_.latch() == event.scanCode &&
         !machineInputClosed();
}

void TapHold::deliver(const Event& event) {
  // A held key repeats as the typematic does: more make codes, no break.
  log_.push(event.scanCode, event.ascii, event.pressed);
  if (event.pressed)
    readsSincePress_ = 0;
}

void TapHold::key(uint8_t scanCode, uint8_t ascii, bool pressed, uint64_t nowNs) {
  const Event event{scanCode, ascii, pressed};
  seenNs_ = nowNs;
  if (!held_.empty()) {
    held_.push_back(event);
    return;
  }
  if (mustHold(event)) {
    held_.push_back(event);
    heldSinceNs_ = nowNs;
    return;
  }
  deliver(event);
}

void TapHold::portRead() {
  if (log_.waiting())
    return;
  if (!held_.empty() && readsSincePress_ > 0)
    releaseHeld(seenNs_);
  ++readsSincePress_;
}

void TapHold::releaseIfDue(uint64_t nowNs) {
  seenNs_ = nowNs;
  if (!held_.empty() && nowNs >= heldSinceNs_ + HOLD_NS)
    releaseHeld(nowNs);
}

uint64_t TapHold::heldUntilNs() const {
  return held_.empty() ? UINT64_MAX : heldSinceNs_ + HOLD_NS;
}

// The held release, then the events that came after it, in order; a later
// quick release is held again from now.
void TapHold::releaseHeld(uint64_t nowNs) {
  std::deque<Event> events;
  events.swap(held_);
  deliver(events.front());
  events.pop_front();
  while (!events.empty()) {
    const Event event = events.front();
    events.pop_front();
    if (!held_.empty()) {
      held_.push_back(event);
    } else if (mustHold(event)) {
      held_.push_back(event);
      heldSinceNs_ = nowNs;
    } else {
      deliver(event);
    }
  }
}
