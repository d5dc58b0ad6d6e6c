// SPDX-License-Identifier: GPL-2.0-or-later
// Where a program keeps the settings it remembers for its user.
#pragma once

#include <string>

// The user's configuration folder: XDG_CONFIG_HOME when it names an
// absolute path, else ~/.config; "" when there is no home to find.
std::string userConfigFolder();
