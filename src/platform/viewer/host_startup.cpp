// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/viewer/host_startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/pc/console_font.h"

// Fonts come first and are the one step that can fail the start. The environment is then copied
// and the pace read, where a bad value only brings a warning.
extern char** environ;

bool parsePace(const char* setting, const char* value, Pace& pace, std::string& message) {
  // Set before the value is looked at, so a refused value leaves period, which prepareHost then
  // goes on with.
  pace = Pace::Period;
  if (!value || !*value || std::strcmp(value, "period") == 0)
    return true;
  if (std::strcmp(value, "native") == 0) {
    pace = Pace::Native;
    return true;
  }
  message = std::string(setting) + " is \"" + value + "\"; it can be native or period";
  return false;
}

bool prepareHost(const char* program, HostSettings& settings, std::string& error,
                 bool (*loadFonts)(std::string& error)) {
  if (!loadFonts(error))
    return false;
  // Emptied first, so a second call with the same settings does not list the variables twice.
  settings.environment.clear();
  for (char** e = environ; e && *e; ++e)
    settings.environment.emplace_back(*e);
  std::string message;
  if (!parsePace("ZEBRANIUM_PACE", std::getenv("ZEBRANIUM_PACE"), settings.pace, message))
    std::fprintf(stderr, "%s: %s; using period\n", program, message.c_str());
  return true;
}
