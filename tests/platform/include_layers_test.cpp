// SPDX-License-Identifier: GPL-2.0-or-later
// The platform's folders include only the layers below them: no arrow back
// up into the show, none between the hosts, none from the viewer to a host.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What each folder may include besides itself. files/ is the lowest: the
// machine reads its files through its operating-system calls.
const std::map<std::string, std::set<std::string>> BELOW = {
    {"files", {}},
    {"pc", {"files"}},
    {"versions", {"pc", "files"}},
    {"viewer", {"pc", "files"}},
    {"live", {"pc", "files", "versions", "viewer"}},
    {"headless", {"pc", "files", "versions", "viewer"}},
    {"web", {"pc", "files", "versions", "viewer"}},
};

// Headers the build writes, with no folder.
const std::set<std::string> GENERATED = {"zebranium_version.h"};

struct Include {
  std::string file;
  std::string header;
};

std::vector<Include> includesOf(const fs::path& root) {
  const std::regex line("^#include \"([^\"]+)\"");
  std::vector<Include> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
      continue;
    std::ifstream in(entry.path());
    for (std::string text; std::getline(in, text);) {
      std::smatch m;
      if (std::regex_search(text, m, line))
        found.push_back({fs::relative(entry.path(), root).generic_string(), m[1].str()});
    }
  }
  return found;
}

TEST(IncludeLayers, EveryPlatformFolderIncludesOnlyTheLayersBelowIt) {
  const fs::path root = fs::path(ZEBRANIUM_SOURCE_DIR) / "src" / "platform";
  const std::vector<Include> includes = includesOf(root);
  ASSERT_GT(includes.size(), 100u) << "read from " << root;
  std::set<std::string> folders;
  for (const Include& inc : includes) {
    const std::string from = inc.file.substr(0, inc.file.find('/'));
    folders.insert(from);
    ASSERT_TRUE(BELOW.count(from)) << inc.file << ": a folder with no place in the layers";
    if (GENERATED.count(inc.header))
      continue;
    ASSERT_EQ(inc.header.rfind("platform/", 0), 0u)
        << inc.file << " includes " << inc.header << ", outside the platform";
    const std::string rest = inc.header.substr(9);
    const std::string to = rest.substr(0, rest.find('/'));
    EXPECT_TRUE(to == from || BELOW.at(from).count(to))
        << inc.file << " includes " << inc.header << ": " << from << " may not reach " << to;
  }
  EXPECT_EQ(folders.size(), BELOW.size());
}

} // namespace
