// SPDX-License-Identifier: GPL-2.0-or-later
// The generator's ten files, made once per test run and written to a folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/assetgen/assets.h"

const std::vector<AssetFile>& generatedAssets();
const std::vector<uint8_t>& generatedFile(const std::string& name);
// A folder holding all ten files; removed when the tests end.
const std::string& generatedFolder();
