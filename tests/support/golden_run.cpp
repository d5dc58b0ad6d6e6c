// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/golden_run.h"

#include <sstream>
#include <stdexcept>

#include "support/test_machine.h"

namespace {
// Reads the two kept files of the golden run, which share this path and differ only in their
// ending.
const std::string GOLDEN = std::string(ZEBRANIUM_SOURCE_DIR) + "/tests/shell/golden/whole_run";
} // namespace

std::vector<std::string> goldenRunArguments() {
  std::istringstream lines(readFileText(GOLDEN + ".args"));
  std::vector<std::string> args;
  for (std::string line; std::getline(lines, line);)
    if (!line.empty())
      args.push_back(line);
  // Blank lines were skipped, so a file of nothing else throws here too.
  if (args.empty())
    throw std::runtime_error(GOLDEN + ".args names no argument");
  return args;
}

std::string goldenTrace() {
  return readFileText(GOLDEN + ".trace");
}
