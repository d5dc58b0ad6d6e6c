// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/versions/data_option.h"

#include <cstring>

// Scans the arguments from left to right, so a later --data replaces an earlier one, and the first
// without a value ends the scan.
bool dataOptionIn(int argc, char** argv, std::string& data, std::string& error) {
  data.clear();
  for (int i = 1; i < argc && argv && argv[i]; ++i) {
    if (std::strcmp(argv[i], "--data") != 0)
      continue;
    if (i + 1 >= argc || !argv[i + 1] || !*argv[i + 1]) {
      error = "--data needs a folder or a zip";
      return false;
    }
    data = argv[++i];
  }
  return true;
}
