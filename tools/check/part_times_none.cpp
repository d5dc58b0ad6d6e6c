// SPDX-License-Identifier: GPL-2.0-or-later
// A build that makes no child processes (Windows): the parts are not timed,
// and the check says why.
#include "tools/check/part_times.h"

bool playForPartTimes(const std::string&, double, PartTimes& times, std::string& error) {
  times = {};
  error = "the parts are timed in a child process of the check, which the Windows build "
          "does not make";
  return false;
}

bool partTimesMade() {
  return false;
}
