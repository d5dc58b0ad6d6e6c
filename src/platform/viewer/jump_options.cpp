// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/viewer/jump_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/viewer/show_jumps.h"

namespace {

// Numbers start at 1 for the reader, unlike startPart: parts "a" and "b" give "1 a, 2 b".
std::string partList(const std::vector<std::string>& parts) {
  std::string list;
  for (size_t i = 0; i < parts.size(); ++i)
    list += (i ? ", " : "") + std::to_string(i + 1) + " " + parts[i];
  return list;
}

} // namespace

bool jumpOptionsIn(int argc, char** argv, const std::vector<std::string>& parts,
                   JumpOptions& options, std::string& error) {
  const ShowJumps named(parts);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--loop") {
      options.loop = true;
      continue;
    }
    // Only the unknown argument itself is skipped; whatever follows it is still examined as a
    // possible option.
    if (arg != "--part" && arg != "--at" && arg != "--keys-out")
      continue;
    if (i + 1 >= argc) {
      error = arg + " needs a value";
      return false;
    }
    // The next argument is taken as the value whatever it looks like, so "--at --loop" fails as a
    // bad number and does not turn looping on.
    const std::string value = argv[++i];
    if (arg == "--part") {
      options.startPart = named.partNamed(value);
      if (options.startPart < 0) {
        error = "--part: '" + value + "' is none of the show's parts (" + partList(parts) + ")";
        return false;
      }
    } else if (arg == "--at") {
      char* end = nullptr;
      errno = 0;
      const double seconds = std::strtod(value.c_str(), &end);
      // strtod stops quietly at the first character it cannot use, so end must reach the end of
      // the text: "12.5" passes, "12x" does not. It also accepts "inf" and "nan", which isfinite
      // turns away.
      if (value.empty() || errno != 0 || end != value.c_str() + value.size() ||
          !std::isfinite(seconds) || seconds < 0 || seconds >= 1e7) {
        error = "--at: '" + value + "' is not a number of seconds";
        return false;
      }
      options.startSeconds = seconds;
    } else {
      // Named from where the window was started, before it moves to the
      // show's folder.
      std::error_code ec;
      const std::filesystem::path absolute = std::filesystem::absolute(value, ec);
      if (value.empty() || value == "-" || ec) {
        error = "--keys-out: '" + value + "' is not a file name";
        return false;
      }
      options.keysOut = absolute.string();
    }
  }
  // Checked after the loop so that the order of the options does not matter. Negative means not
  // given, so "--at 0" still conflicts with --part.
  if (options.startPart >= 0 && options.startSeconds >= 0) {
    error = "--part and --at both say where to start: give one";
    return false;
  }
  return true;
}
