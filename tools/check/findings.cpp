// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/check/findings.h"

// Turns one finding into printable text, leaving out the file name or fix line when it is empty.
std::string findingText(const Finding& f) {
  std::string text = std::string(f.problem ? "problem" : "note") + ": " + f.file +
                     (f.file.empty() ? "" : ": ") + f.what + "\n";
  if (!f.fix.empty())
    text += "  fix: " + f.fix + "\n";
  return text;
}
