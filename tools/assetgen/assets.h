// SPDX-License-Identifier: GPL-2.0-or-later
// Every file the show reads, as the generator writes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AssetFile {
  std::string name;
  std::vector<uint8_t> bytes;
};

// The show's files (SHOW_FILES of shell/show_files.h), in that order.
std::vector<AssetFile> generateAssets();

// Writes each file into folder, all of them whole or, when one cannot be
// written, none; false with "PATH: reason".
bool writeAssets(const std::vector<AssetFile>& files, const std::string& folder,
                 std::string& error);
