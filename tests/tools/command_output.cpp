// SPDX-License-Identifier: GPL-2.0-or-later
// A shell command's output (POSIX: popen), apart from the generated files so
// that a build without a shell still has the tests that only read them.
#include <sys/wait.h>

#include <cstdio>
#include <stdexcept>

#include "generated_assets.h"

std::string commandOutput(const std::string& command, int* status) {
  std::string out;
  std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe)
    throw std::runtime_error("cannot run " + command);
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.append(buffer, got);
  const int result = pclose(pipe);
  if (status)
    *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
  return out;
}
