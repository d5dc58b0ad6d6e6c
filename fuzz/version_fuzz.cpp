// SPDX-License-Identifier: GPL-2.0-or-later
// A version's zip, its bytes as a host hands them over, through the reader:
// whatever they are, the answer is files of the show's names within the
// limits, or a refusal with its reason.
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "platform/versions/version_archive.h"
#include "shell/show_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<std::string> names(std::begin(SHOW_FILES), std::end(SHOW_FILES));
  std::vector<VersionFile> files;
  std::string error;
  if (!readVersionZip(data, size, names, files, error)) {
    if (error.empty() || !files.empty())
      std::abort();
    return 0;
  }
  size_t expanded = 0;
  for (const VersionFile& file : files) {
    bool known = false;
    for (const std::string& name : names)
      known = known || file.name == name;
    if (!known || file.bytes.size() > VERSION_FILE_LIMIT)
      std::abort();
    expanded += file.bytes.size();
  }
  if (files.empty() || files.size() > VERSION_ENTRY_LIMIT || expanded > VERSION_EXPANDED_LIMIT)
    std::abort();
  return 0;
}
