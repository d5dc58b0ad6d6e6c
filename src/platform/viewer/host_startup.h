// SPDX-License-Identifier: GPL-2.0-or-later
// What every host does before it installs itself behind the machine: the
// console fonts loaded, the process's environment taken as DOS hands it on,
// and the pace setting read once.
#pragma once

#include <string>
#include <vector>

#include "platform/pc/console_font.h"
#include "platform/pc/host.h"

struct HostSettings {
  Pace pace = Pace::Period;
  std::vector<std::string> environment; // "NAME=value", the process's own
};

// The pace a setting names: "native" or "period" ("" and null are period).
// False for anything else, with the message every host gives for it:
// `<setting> is "<value>"; it can be native or period`.
bool parsePace(const char* setting, const char* value, Pace& pace, std::string& message);

// Loads the fonts (with loadFonts: the page reads them uncompressed), takes
// the environment and reads ZEBRANIUM_PACE; a bad value is told on standard
// error ("<program>: <message>; using period"). False with the reason when a
// font cannot be loaded.
bool prepareHost(const char* program, HostSettings& settings, std::string& error,
                 bool (*loadFonts)(std::string& error) = loadConsoleFonts);
