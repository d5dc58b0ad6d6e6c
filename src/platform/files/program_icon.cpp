// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/files/program_icon.h"

#include <filesystem>

#include "platform/files/os_calls.h"

// Builds two candidate paths from the executable's folder and returns the first that is a file,
// the installed place before the build's.
std::string programIconFile(int size, const std::string& executable) {
  if (executable.empty())
    return "";
  const std::string edge = std::to_string(size) + "x" + std::to_string(size);
  const std::filesystem::path folder = pathOf(executable).parent_path();
  for (const std::filesystem::path& place :
       {folder / "../share/icons/hicolor" / edge / "apps/zebranium.png",
        folder / "../icons" / edge / "apps/zebranium.png"}) {
    // Resolves ".." in the text alone: from /usr/games the first becomes /usr/share/icons/hicolor
    // and so on.
    const std::string found = textOf(place.lexically_normal());
    if (pathKind(found) == PathKind::File)
      return found;
  }
  return "";
}
