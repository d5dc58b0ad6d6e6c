// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/files/config_folder.h"

#include <cstdlib>

std::string userConfigFolder() {
  // A relative XDG_CONFIG_HOME is to be ignored, the base directory
  // specification says.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/')
    return config;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/')
    return std::string(home) + "/.config";
  return "";
}
