// SPDX-License-Identifier: GPL-2.0-or-later
// The runner's command line (arguments separated by NUL bytes) through its
// option parser. Options that write (--frames, --trace, --wav, --video, and
// any other but the few below that only store a value) get a path inside a
// folder of the run's own instead of the fuzzed one, so the parser never
// touches anything outside it; the paths there meet the errors real paths
// meet: a folder still to be made, a path under a regular file, a name too
// long for the file system, a loop of symbolic links, a link to nowhere, a
// folder where a file is named.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "platform/headless/runner_options.h"

namespace {

std::string sandbox;

bool storesOnly(const std::string& option) {
  return option == "--keys" || option == "--until" || option == "--pace" || option == "--data" ||
         option == "--video-size" || option == "--from" || option == "--to" || option == "--hold";
}

// The fuzzed path's extension when it is a short one of letters and digits
// (".mkv", ".mp4", ".wav"), which the parser may look at.
std::string extensionOf(const std::string& path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.size() - dot > 5 || path.size() - dot < 2)
    return "";
  for (size_t i = dot + 1; i < path.size(); ++i) {
    const char c = path[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
      return "";
  }
  return path.substr(dot);
}

// A path in the sandbox, picked by the fuzzed one; the fuzzed extension is
// kept.
std::string sandboxPath(const std::string& fuzzed) {
  unsigned pick = 0;
  for (char c : fuzzed)
    pick = pick * 31 + static_cast<unsigned char>(c);
  const std::string extension = extensionOf(fuzzed);
  switch (pick % 8) {
  case 0:
    return sandbox + "/out" + extension;
  case 1:
    return sandbox + "/made/out" + extension;
  case 2:
    return sandbox + "/a-file/out" + extension; // cannot be made
  case 3:
    return sandbox + "/" + std::string(300, 'n') + extension; // past NAME_MAX
  case 4:
    return sandbox + "/loop/out" + extension; // ELOOP
  case 5:
    return sandbox + "/loop" + extension;
  case 6:
    return sandbox + "/nowhere" + extension; // a link into a folder that is not there
  default:
    return sandbox + "/a-folder"; // a folder where a file is named
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char folder[] = "/tmp/zebranium-fuzz-options-XXXXXX";
  if (!mkdtemp(folder))
    std::abort();
  sandbox = folder;
  std::atexit([] { std::filesystem::remove_all(sandbox); });
  std::FILE* file = std::fopen((sandbox + "/a-file").c_str(), "w");
  if (file)
    std::fclose(file);
  std::error_code ec;
  std::filesystem::create_directory(sandbox + "/a-folder", ec);
  for (const char* extension : {"", ".mkv", ".mp4", ".wav", ".txt", ".png"}) {
    const std::string loop = sandbox + "/loop" + extension;
    std::filesystem::create_symlink(loop, loop, ec);
    std::filesystem::create_symlink(sandbox + "/none/out" + extension,
                                    sandbox + "/nowhere" + extension, ec);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args = inputPieces(data, size, '\0');
  // The parser's own walk: every option but --help and --version takes the
  // next argument.
  for (size_t i = 0;
       i < args.size() && args[i] != "--help" && args[i] != "-h" && args[i] != "--version";
       i += 2) {
    if (!storesOnly(args[i]) && i + 1 < args.size())
      args[i + 1] = sandboxPath(args[i + 1]);
  }
  RunnerOptions options;
  std::string error;
  parseRunnerOptions(args, options, error);
  std::vector<ScriptedKey> keys;
  if (!args.empty())
    parseKeyList(args.back(), keys, error);
  return 0;
}
