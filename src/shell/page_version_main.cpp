// SPDX-License-Identifier: GPL-2.0-or-later
// The page's version reader: the show's own version zip reader
// (version_archive.h), built as a small module of its own that the page
// loads only when a version is opened. The page hands it a zip's bytes and
// takes the files it holds, or the reason it is refused.
#include <emscripten.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "platform/versions/version_archive.h"
#include "shell/show_files.h"

namespace {

std::vector<VersionFile> files;
std::string error;

} // namespace

extern "C" {

// The files of the zip at data (size bytes): how many, or -1 (see
// webVersionError).
EMSCRIPTEN_KEEPALIVE int webReadVersion(const uint8_t* data, uint32_t size) {
  const std::vector<std::string> names(std::begin(SHOW_FILES), std::end(SHOW_FILES));
  error.clear();
  if (!readVersionZip(data, size, names, files, error))
    return -1;
  return static_cast<int>(files.size());
}

EMSCRIPTEN_KEEPALIVE const char* webVersionError() {
  return error.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* webVersionFileName(int i) {
  return files.at(static_cast<size_t>(i)).name.c_str();
}

EMSCRIPTEN_KEEPALIVE const uint8_t* webVersionFileData(int i) {
  return files.at(static_cast<size_t>(i)).bytes.data();
}

EMSCRIPTEN_KEEPALIVE uint32_t webVersionFileSize(int i) {
  return static_cast<uint32_t>(files.at(static_cast<size_t>(i)).bytes.size());
}

// The files are the page's now.
EMSCRIPTEN_KEEPALIVE void webVersionClear() {
  files.clear();
  files.shrink_to_fit();
}

// The limits in words, and the largest zip taken, for a zip still on its way.
EMSCRIPTEN_KEEPALIVE const char* webVersionLimits() {
  static std::string limits;
  limits = versionLimitsText();
  return limits.c_str();
}

EMSCRIPTEN_KEEPALIVE uint32_t webVersionZipLimit() {
  return static_cast<uint32_t>(VERSION_ZIP_LIMIT);
}
}
