// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/case_name.h"

#include <cctype>

// Drops each space and capitalises the character after it, so "a  b" gives "AB"; other characters
// pass through unchecked.
std::string caseName(const std::string& what) {
  std::string name;
  bool upper = true;
  for (const char c : what) {
    if (c == ' ') {
      upper = true;
      continue;
    }
    name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return name;
}
