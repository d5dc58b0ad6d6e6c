// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/viewer/window_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/viewer/viewer_settings.h"

namespace {

// Whether argv[i] is option, taking its value from "--option=value" or the
// next argument; false with "no value" in error when there is none.
bool valueOf(int argc, char** argv, int& i, const char* option, std::string& value, bool& found,
             std::string& error) {
  const size_t length = std::strlen(option);
  found = false;
  // Returning true with found false means another argument, not an error; the caller goes on to
  // try its next option.
  if (std::strncmp(argv[i], option, length) != 0)
    return true;
  if (argv[i][length] == '=') {
    // "--window=" gives an empty value that counts as found, so refusing it is left to the caller.
    value = argv[i] + length + 1;
  } else if (argv[i][length] == '\0') {
    if (i + 1 >= argc || !argv[i + 1]) {
      error = std::string(option) + " needs a value";
      return false;
    }
    // Moves the caller's index on, so the value is not read again as an argument. Whatever follows
    // is taken, even a word that starts with "--".
    value = argv[++i];
  } else {
    return true; // another word that starts the same
  }
  found = true;
  return true;
}

} // namespace

bool parseWindowOptions(int argc, char** argv, WindowOptions& options, std::string& error) {
  // Starts from the defaults, so nothing from an earlier call stays; after a failure the options
  // read before it remain set.
  options = WindowOptions{};
  for (int i = 1; i < argc && argv && argv[i]; ++i) {
    const std::string arg = argv[i];
    if (arg == "--fullscreen") {
      options.fullscreen = true;
      continue;
    }
    if (arg == "--no-settings") {
      options.noSettings = true;
      continue;
    }
    std::string value;
    bool found = false;
    if (!valueOf(argc, argv, i, "--window", value, found, error))
      return false;
    if (found) {
      std::string why;
      if (!parseWindowSize(value, options.width, options.height, why)) {
        error = "--window: " + why;
        return false;
      }
      options.hasWindow = true;
      continue;
    }
    if (!valueOf(argc, argv, i, "--display", value, found, error))
      return false;
    if (found) {
      errno = 0;
      char* end = nullptr;
      const long n = std::strtol(value.c_str(), &end, 10);
      // The empty value needs its own test: strtol would stop at once on the terminating null and
      // return 0, which looks like display 0. The upper limit of 63 is the one readViewerSettings
      // keeps.
      if (value.empty() || errno != 0 || !end || *end != '\0' || n < 0 || n > 63) {
        error = "--display: \"" + value + "\" is no display; it can be 0 for the first, 1, ...";
        return false;
      }
      options.display = static_cast<int>(n);
      continue;
    }
    if (!valueOf(argc, argv, i, "--look", value, found, error))
      return false;
    if (found) {
      if (!pictureLookNamed(value, options.look)) {
        error = "--look: \"" + value + "\" is no look; it can be sharp, smooth or crt";
        return false;
      }
      options.hasLook = true;
    }
  }
  return true;
}
