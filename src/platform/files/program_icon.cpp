// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/files/program_icon.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string programIconFile(int size, const std::string& executable) {
  if (executable.empty())
    return "";
  const std::string edge = std::to_string(size) + "x" + std::to_string(size);
  const fs::path folder = fs::path(executable).parent_path();
  for (const fs::path& place : {folder / "../share/icons/hicolor" / edge / "apps/zebranium.png",
                                folder / "../icons" / edge / "apps/zebranium.png"}) {
    std::error_code ec;
    if (fs::is_regular_file(place, ec))
      return place.lexically_normal().string();
  }
  return "";
}
