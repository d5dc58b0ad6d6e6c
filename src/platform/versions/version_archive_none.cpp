// SPDX-License-Identifier: GPL-2.0-or-later
// A build without libzip: version zips are refused, folders still play.
#include "platform/versions/version_archive.h"

#include <cstdio>

#include "platform/pc/pc.h"

namespace {

constexpr const char* NO_ZIPS = "this build reads no zip files; give the version as a folder";

} // namespace

std::string versionLimitsText() {
  return NO_ZIPS;
}

bool readVersionZip(const uint8_t*, size_t, const std::vector<std::string>&,
                    std::vector<VersionFile>& files, std::string& error) {
  files.clear();
  error = NO_ZIPS;
  return false;
}

bool readVersionZipFile(const std::string& path, const std::vector<std::string>&,
                        std::vector<VersionFile>& files, std::string& error) {
  files.clear();
  // What is not there is named as such, as the zip reader would.
  const char* reason = nullptr;
  if (std::FILE* file = fileOpenRead(path.c_str(), reason))
    std::fclose(file);
  error = path + ": " + (reason ? reason : NO_ZIPS);
  return false;
}
