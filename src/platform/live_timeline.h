// The period machine's own clock for the live host. Waits and paid pacing
// debt move it on. When the real clock has passed it (computing took longer
// than the period machine would have), it catches up: computing time counts
// toward what is owed, and time lost is never made good by running faster.
#pragma once

#include <cstdint>

class LiveTimeline {
public:
  // Debts that leave the machine less than this ahead of the real clock are
  // carried to the next payment instead of slept one by one.
  static constexpr uint64_t SLEEP_THRESHOLD_NS = 1000000;

  explicit LiveTimeline(uint64_t nowNs = 0) : at_(nowNs) {}

  // Accesses since the last payment cost ns. Returns the real time to sleep
  // until, or 0 when the lead is too small to sleep for.
  uint64_t pay(uint64_t nowNs, uint64_t ns) {
    advance(nowNs, ns);
    return at_ >= nowNs + SLEEP_THRESHOLD_NS ? at_ : 0;
  }

  // A wait of ns: it starts where the machine stands (any small lead
  // included) and returns the real time it ends.
  uint64_t wait(uint64_t nowNs, uint64_t ns) {
    advance(nowNs, ns);
    return at_;
  }

  uint64_t at() const { return at_; }

private:
  void advance(uint64_t nowNs, uint64_t ns) {
    if (at_ < nowNs)
      at_ = nowNs;
    at_ += ns;
  }

  uint64_t at_;
};
