// SPDX-License-Identifier: GPL-2.0-or-later
// The show's clock as the viewer steers it, shared by the window and the
// page: the host's real clock, stopped while paused and FAST_RATE times as
// fast while fast forward is held. The show's time is showAt at realAt and
// runs rate times the real one from there.
#pragma once

#include <cstdint>

struct ViewerClock {
  static constexpr uint64_t FAST_RATE = 8;

  uint64_t showAt = 0;
  uint64_t realAt = 0;
  uint64_t rate = 1;
  bool paused = false;
  bool fast = false;

  uint64_t now(uint64_t realNs) const { return showAt + (realNs - realAt) * rate; }

  void setRate(uint64_t newRate, uint64_t realNs) {
    showAt = now(realNs);
    realAt = realNs;
    rate = newRate;
  }

  void togglePause(uint64_t realNs) {
    paused = !paused;
    setRate(paused ? 0 : (fast ? FAST_RATE : 1), realNs);
  }

  void setFast(bool held, uint64_t realNs) {
    fast = held;
    if (!paused)
      setRate(fast ? FAST_RATE : 1, realNs);
  }

  // The show's time is showNs at realNs (a jump has gone there); paused
  // and fast stay as they are.
  void jumpTo(uint64_t showNs, uint64_t realNs) {
    showAt = showNs;
    realAt = realNs;
  }

  // Back to the real clock's pace, unpaused (the show has ended or the
  // window has closed).
  void resume(uint64_t realNs) {
    paused = false;
    setRate(1, realNs);
  }
};
