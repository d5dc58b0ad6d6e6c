// SPDX-License-Identifier: GPL-2.0-or-later
// The period machine's own clock for the window and the page: the show's
// time, which the headless runner keeps exactly. Waits and paid pacing debt
// move it on; what the real clock loses against it (a late wake-up, the
// program's own computing, a frame presented) is made good by shorter sleeps
// on the next debts and waits, so the show keeps its time over its whole
// length; beyond CATCH_UP_NS (and the host's own work beyond HOST_LIMIT_NS)
// it is given up, so a stall is followed by no more than a short catch-up.
#pragma once

#include <cstdint>

class PeriodTimeline {
public:
  // Debts that leave the machine less than this ahead of the real clock are
  // carried to the next payment instead of slept one by one.
  static constexpr uint64_t SLEEP_THRESHOLD_NS = 1000000;
  // How far the real clock may run ahead and still be caught up with.
  static constexpr uint64_t CATCH_UP_NS = 20000000;
  // The most host time one wait makes good.
  static constexpr uint64_t HOST_LIMIT_NS = 100000000;

  explicit PeriodTimeline(uint64_t nowNs = 0) : at_(nowNs) {}

  // Accesses since the last payment cost ns. Returns the real time to sleep
  // until, or 0 when the lead is too small to sleep for.
  uint64_t pay(uint64_t nowNs, uint64_t ns) {
    if (at_ + CATCH_UP_NS < nowNs)
      at_ = nowNs - CATCH_UP_NS;
    at_ += ns;
    return at_ >= nowNs + SLEEP_THRESHOLD_NS ? at_ : 0;
  }

  // The host spent ns of real time on its own work (presenting a frame)
  // where the program could not use it.
  void hostSpent(uint64_t ns) {
    hostNs_ += ns;
    if (hostNs_ > HOST_LIMIT_NS)
      hostNs_ = HOST_LIMIT_NS;
  }

  // A wait of ns ends ns after where the machine stands: earlier than ns
  // from now when the real clock has fallen behind, by up to CATCH_UP_NS
  // beside what the host spent since the last wait. Returns the real time it
  // ends.
  uint64_t wait(uint64_t nowNs, uint64_t ns) {
    const uint64_t start = nowNs > hostNs_ ? nowNs - hostNs_ : 0;
    hostNs_ = 0;
    if (at_ + CATCH_UP_NS < start)
      at_ = start - CATCH_UP_NS;
    at_ += ns;
    return at_;
  }

  uint64_t at() const { return at_; }

private:
  uint64_t at_;
  uint64_t hostNs_ = 0;
};
