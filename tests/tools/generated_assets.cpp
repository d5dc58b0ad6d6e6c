// SPDX-License-Identifier: GPL-2.0-or-later
#include "generated_assets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <sys/wait.h>

#include "support/test_machine.h"

// Makes the asset set on the first call and hands out references to that one set, which live until
// the program exits. Lookups by name and the folder on disk both draw on it, so bytes in memory
// and files read back agree.
const std::vector<AssetFile>& generatedAssets() {
  static const std::vector<AssetFile> files = generateAssets();
  return files;
}

const std::vector<uint8_t>& generatedFile(const std::string& name) {
  for (const AssetFile& f : generatedAssets())
    if (f.name == name)
      return f.bytes;
  throw std::runtime_error("the generator made no " + name);
}

const std::string& generatedFolder() {
  static TempFolder folder;
  // Set after folder, whose path it needs. A throw leaves it unset, so the next call writes again.
  static const bool written = [] {
    std::string error;
    if (!writeAssets(generatedAssets(), folder.path(), error))
      throw std::runtime_error(error);
    return true;
  }();
  (void)written;
  return folder.path();
}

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
  // A child ended by a signal has no exit code and gives -1.
  if (status)
    *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
  return out;
}
