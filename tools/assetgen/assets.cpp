// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/assetgen/assets.h"

#include <iterator>
#include <memory>
#include <utility>

#include "platform/files/safe_file.h"
#include "shell/show_files.h"
#include "tools/assetgen/level.h"
#include "tools/assetgen/pictures.h"
#include "tools/assetgen/s3m_writer.h"
#include "tools/assetgen/song.h"
#include "tools/common/pcx_file.h"

std::vector<AssetFile> generateAssets() {
  std::vector<std::vector<uint8_t>> contents;
  for (const IndexedImage& picture : paintTitlePictures())
    contents.push_back(encodePcx(picture));
  const Level level = buildLevel();
  contents.push_back(encodeScene(level.mesh));
  contents.push_back(level.flight);
  contents.push_back(encodeS3m(composeSong()));
  std::vector<AssetFile> files;
  for (size_t i = 0; i < contents.size() && i < std::size(SHOW_FILES); ++i)
    files.push_back({SHOW_FILES[i], std::move(contents[i])});
  return files;
}

bool writeAssets(const std::vector<AssetFile>& files, const std::string& folder,
                 std::string& error) {
  // Every file is written aside and synced first, and only then are they all
  // renamed into place: a write that fails leaves every old file as it was.
  std::vector<std::unique_ptr<SafeFile>> outputs;
  std::vector<SafeFile*> together;
  for (const AssetFile& file : files) {
    outputs.push_back(std::make_unique<SafeFile>());
    together.push_back(outputs.back().get());
    if (!outputs.back()->open(folder + "/" + file.name, error) ||
        !outputs.back()->write(file.bytes.data(), file.bytes.size(), error))
      return false;
  }
  return commitTogether(together, error);
}
