// SPDX-License-Identifier: GPL-2.0-or-later
// Whether the picture a host shows is still the machine's: the machine's
// change count says when to look, a snapshot of what the picture shows says
// whether it differs, so a change that leaves the picture as it was (a
// colour set to itself, a pixel drawn back) is presented by no host.
#pragma once

#include <cstdint>
#include <vector>

class ScreenChange {
public:
  // Whether the picture differs from the one last shown; it looks again only
  // when the machine has changed since the last look.
  bool differs();
  // Whether differs() could say so: it has, or the machine changed since.
  bool mayDiffer() const;
  // The picture as it stands is the one shown now.
  void shown();
  // What is shown is lost (a window drawn over): anything differs from it.
  void forget();

private:
  uint64_t looked_ = UINT64_MAX;
  bool differs_ = true;
  std::vector<uint8_t> shown_; // snapshotScreenState's, empty when none
  std::vector<uint8_t> state_;
};
