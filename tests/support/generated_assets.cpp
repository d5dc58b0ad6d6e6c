// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/generated_assets.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/test_machine.h"

// Builds the files on first use and keeps them in function-local statics, so later calls refer to
// the same objects and the folder holds the same bytes.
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
  // Initialised after folder, which it fills; if writing throws, the next call tries again.
  static const bool written = [] {
    std::string error;
    if (!writeAssets(generatedAssets(), folder.path(), error))
      throw std::runtime_error(error);
    return true;
  }();
  (void)written;
  return folder.path();
}
