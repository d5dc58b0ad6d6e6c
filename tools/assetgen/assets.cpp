#include "assets.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "level.h"
#include "pcx_file.h"
#include "pictures.h"
#include "s3m_writer.h"
#include "song.h"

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
  for (const AssetFile& file : files) {
    const std::string path = folder + "/" + file.name;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
      error = path + ": " + std::strerror(errno);
      return false;
    }
    const size_t written = std::fwrite(file.bytes.data(), 1, file.bytes.size(), out);
    const bool closed = std::fclose(out) == 0;
    if (written != file.bytes.size() || !closed) {
      error = path + ": write failed";
      return false;
    }
  }
  return true;
}
