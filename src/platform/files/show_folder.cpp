// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/files/show_folder.h"

#include <cstring>
#include <filesystem>

#include "platform/files/os_calls.h"

namespace fs = std::filesystem;

// The build names the installed layout (cmake/install.cmake); the web build
// has none.
#ifndef ZEBRANIUM_INSTALLED_DATA
#define ZEBRANIUM_INSTALLED_DATA "../share/games/zebranium"
#endif

namespace {

// Where the build tree keeps the files its programs read: build/data beside
// build/bin.
constexpr const char* BUILD_TREE_DATA = "../data";

// A candidate folder beside the program's own, or "" when it holds none.
std::string besideProgram(const std::string& executable, const char* relative,
                          const std::vector<std::string>& names) {
  if (executable.empty())
    return {};
  const fs::path folder = pathOf(executable).parent_path() / relative;
  if (!holdsShowFiles(textOf(folder), names))
    return {};
  std::error_code ec;
  const fs::path plain = fs::weakly_canonical(folder, ec);
  return textOf(ec ? folder.lexically_normal() : plain);
}

} // namespace

const char* installedShowFolder() {
  return ZEBRANIUM_INSTALLED_DATA;
}

bool holdsShowFiles(const std::string& folder, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(pathOf(folder) / pathOf(name), ec)))
      return true;
  }
  return false;
}

std::string findShowFolder(const std::vector<std::string>& names, const ShowPlaces& places) {
  if (holdsShowFiles(places.current, names))
    return places.current;
  return findOwnShowFolder(names, places);
}

std::string findOwnShowFolder(const std::vector<std::string>& names, const ShowPlaces& places) {
  // Set on purpose, it is taken as it stands; the show names what it lacks.
  if (!places.setting.empty())
    return places.setting;
  for (const char* relative : {installedShowFolder(), BUILD_TREE_DATA}) {
    std::string found = besideProgram(places.executable, relative, names);
    if (!found.empty())
      return found;
  }
  return {};
}

ShowPlaces processShowPlaces() {
  ShowPlaces places;
  places.current = currentFolder();
  places.setting = environmentSetting("ZEBRANIUM_DATA");
  // None in the page and the WebAssembly runner: the native programs find
  // their folder from their own file.
  places.executable = programFile();
  return places;
}

bool enterShowFolder(const std::vector<std::string>& names, std::string& error) {
  const ShowPlaces places = processShowPlaces();
  const std::string folder = findShowFolder(names, places);
  if (folder.empty() || folder == places.current)
    return true;
  int reason = 0;
  if (!enterFolder(folder, reason)) {
    const std::string named = folder == places.setting ? "ZEBRANIUM_DATA=" + folder : folder;
    error = named + ": " + std::strerror(reason);
    return false;
  }
  return true;
}
