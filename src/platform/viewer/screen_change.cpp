// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/viewer/screen_change.h"

#include "platform/pc/machine.h"
#include "platform/viewer/screen_picture.h"

bool ScreenChange::differs() {
  const uint64_t count = machineChangeCount();
  if (count != looked_) {
    looked_ = count;
    snapshotScreenState(state_);
    // Compared with the picture last shown, not the last look, so a change drawn back makes this
    // false again.
    differs_ = state_ != shown_;
  }
  return differs_;
}

bool ScreenChange::mayDiffer() const {
  return differs_ || machineChangeCount() != looked_;
}

void ScreenChange::shown() {
  looked_ = machineChangeCount();
  snapshotScreenState(shown_);
  differs_ = false;
}

void ScreenChange::forget() {
  shown_.clear();
  // Stands for no look yet, so the next differs() takes a fresh snapshot.
  looked_ = UINT64_MAX;
  differs_ = true;
}
