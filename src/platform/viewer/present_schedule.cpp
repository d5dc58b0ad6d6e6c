// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/viewer/present_schedule.h"

void PresentSchedule::presented(uint64_t calledNs, uint64_t returnedNs) {
  if (!refresh_) {
    next_ = calledNs + VGA_REFRESH_NS;
    return;
  }
  // Until a present waits, the first one stands for a refresh. Two waits
  // far enough apart say how long the display's refresh really is (SDL
  // reports whole hertz: 60 for 59.94).
  const bool waited = returnedNs >= calledNs + WAITED_NS;
  if (waited && !waitedAt_) {
    waitedAt_ = returnedNs;
  } else if (waited) {
    const uint64_t apart = returnedNs - waitedAt_;
    const uint64_t refreshes = (apart + refresh_ / 2) / refresh_;
    if (refreshes >= LEARN_AFTER) {
      refresh_ = apart / refreshes;
      waitedAt_ = returnedNs;
    }
  }
  if (waited || !guessed_) {
    phase_ = returnedNs;
    guessed_ = true;
  }
  // The refresh that shows this picture: the first one after it was handed
  // over, on the grid through the last refresh known.
  const uint64_t shown = phase_ + ((returnedNs - phase_) / refresh_ + 1) * refresh_;
  next_ = shown + MARGIN_NS;
}
