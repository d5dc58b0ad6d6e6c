// The period machine's own clock for the live host. Waits and paid pacing
// debt move it on; computing time counts toward what is owed. A little lost
// time (a late wake-up, a frame presented) is made good by not sleeping on
// the next debts; beyond CATCH_UP_NS it is given up, so a stall is followed
// by no more than a short catch-up.
#pragma once

#include <cstdint>

class LiveTimeline {
public:
  // Debts that leave the machine less than this ahead of the real clock are
  // carried to the next payment instead of slept one by one.
  static constexpr uint64_t SLEEP_THRESHOLD_NS = 1000000;
  // How far the real clock may run ahead and still be caught up with.
  static constexpr uint64_t CATCH_UP_NS = 20000000;

  explicit LiveTimeline(uint64_t nowNs = 0) : at_(nowNs) {}

  // Accesses since the last payment cost ns. Returns the real time to sleep
  // until, or 0 when the lead is too small to sleep for.
  uint64_t pay(uint64_t nowNs, uint64_t ns) {
    if (at_ + CATCH_UP_NS < nowNs)
      at_ = nowNs - CATCH_UP_NS;
    at_ += ns;
    return at_ >= nowNs + SLEEP_THRESHOLD_NS ? at_ : 0;
  }

  // A wait of ns starts where the machine stands, or now if the real clock
  // is behind (a wait is never cut short); returns the real time it ends.
  uint64_t wait(uint64_t nowNs, uint64_t ns) {
    if (at_ < nowNs)
      at_ = nowNs;
    at_ += ns;
    return at_;
  }

  // The wait ended at nowNs: what it overslept is not made good.
  void waited(uint64_t nowNs) {
    if (at_ < nowNs)
      at_ = nowNs;
  }

  uint64_t at() const { return at_; }

private:
  uint64_t at_;
};
