// SPDX-License-Identifier: GPL-2.0-or-later
// When the window shows the show's newest finished picture. In step with
// the display (vsync): at most once a refresh, each picture presented as
// soon as the one before is on the screen, so that it shows at the next
// refresh or, when one was presented in that refresh already, at the one
// after. The refreshes are placed by the presents that had to wait for one
// (each returns at a refresh); between them they follow the display's rate.
// Without vsync: at most at the VGA's 70 Hz, by the clock.
#pragma once

#include <cstdint>

class PresentSchedule {
public:
  static constexpr uint64_t VGA_REFRESH_NS = 1000000000ULL / 70;
  // A present that returns this much later than it was called waited for
  // a refresh (handing a picture over takes less).
  static constexpr uint64_t WAITED_NS = 500000;
  // Presents are asked for this long after the refresh they wait for.
  static constexpr uint64_t MARGIN_NS = 200000;

  // refreshNs: the display's period when presents are in step with it; 0
  // when they are not.
  explicit PresentSchedule(uint64_t refreshNs = 0) : refresh_(refreshNs) {}

  bool inStep() const { return refresh_ != 0; }
  uint64_t refreshNs() const { return refresh_; }
  // When a changed picture may be presented next.
  uint64_t nextNs() const { return next_; }
  bool due(uint64_t nowNs) const { return nowNs >= next_; }

  // A present was called at calledNs and returned at returnedNs.
  void presented(uint64_t calledNs, uint64_t returnedNs);

private:
  uint64_t refresh_;
  uint64_t next_ = 0;
  // Refreshes between two waits that measure the refresh's length.
  static constexpr uint64_t LEARN_AFTER = 30;

  bool guessed_ = false;
  uint64_t phase_ = 0;    // a refresh, as well as it is known
  uint64_t waitedAt_ = 0; // a refresh a present waited for, the measure runs from
};
