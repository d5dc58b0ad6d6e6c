// SPDX-License-Identifier: GPL-2.0-or-later
// What zebranium-check finds: a problem makes the show look broken, a note
// is worth knowing; each names its file and the fix.
#pragma once

#include <string>
#include <vector>

struct Finding {
  bool problem = false;
  std::string file; // the show's file it is about
  std::string what;
  std::string fix; // "" when there is nothing to do
};

using Findings = std::vector<Finding>;

// "problem: FILE: what\n  fix: fix\n", as the check and the pack tool print it.
std::string findingText(const Finding& finding);
