// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/assetgen/assets.h"

#include <memory>

#include "platform/files/safe_file.h"
#include "tools/assetgen/level.h"
#include "tools/assetgen/pictures.h"
#include "tools/assetgen/s3m_writer.h"
#include "tools/assetgen/song.h"
#include "tools/common/pcx_file.h"

std::vector<AssetFile> generateAssets() {
  std::vector<AssetFile> files;
  const auto pictures = paintTitlePictures();
  for (size_t i = 0; i < pictures.size(); ++i)
    files.push_back({"title" + std::to_string(i + 1) + ".dat", encodePcx(pictures[i])});
  const Level level = buildLevel();
  files.push_back({"level01.bi2", encodeScene(level.mesh)});
  files.push_back({"keys.dat", level.flight});
  files.push_back({"demo.s3m", encodeS3m(composeSong())});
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
