// SPDX-License-Identifier: GPL-2.0-or-later
// zebranium-pack FOLDER OUT.zip
//
// Packs a version of the show into one zip: the show's files of FOLDER that
// differ from the show's own, which the window and the runner play laid over
// the show's own. Exit status 2 when the folder cannot be packed,
// 1 when OUT cannot be written (which then stays as it was).
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files/safe_file.h"
#include "platform/files/show_folder.h"
#include "shell/show_files.h"
#include "tools/check/version_check.h"
#include "tools/common/tool_main.h"
#include "tools/pack/version_pack.h"

namespace {

const char* const USAGE =
    "usage: zebranium-pack FOLDER OUT.zip\n"
    "       zebranium-pack --help | --version\n"
    "Writes the show's files of FOLDER that differ from the show's own into OUT.zip;\n"
    "`zebranium --data OUT.zip` plays it, laid over the show's own files (as does\n"
    "zebranium-render --data). Each file is checked for its kind first, and the\n"
    "version as zebranium-check checks it: its findings are printed before the\n"
    "files, and the zip is written all the same.\n"
    "The show's own files are read from ZEBRANIUM_DATA, else where they are installed.\n";

int pack(int argc, char** argv) {
  if (argc != 3) {
    std::fputs(USAGE, stderr);
    return 2;
  }
  const std::string folder = argv[1];
  const std::string out = argv[2];
  const std::vector<std::string> names(std::begin(SHOW_FILES), std::end(SHOW_FILES));
  const std::string own = findOwnShowFolder(names, processShowPlaces());
  if (own.empty())
    return toolFail("the show's own files are nowhere to be found to compare with; set "
                    "ZEBRANIUM_DATA to their folder");
  VersionPack plan;
  std::string error;
  if (!planVersionPack(folder, own, names, plan, error))
    return toolFail(error);
  std::vector<uint8_t> zip;
  if (!encodeVersionZip(plan.files, names, zip, error))
    return toolFail(out + ": " + error);
  for (const std::string& warning : plan.warnings)
    toolSay("warning: " + warning);
  // The zip may go to standard output; the report then goes beside it.
  std::FILE* report = out == "-" ? stderr : stdout;
  // The version as the show will play it, before the zip is written.
  VersionReport checked;
  if (checkVersion(folder, "", checked, error)) {
    int problems = 0;
    for (const Finding& f : checked.findings) {
      std::fputs(findingText(f).c_str(), report);
      problems += f.problem ? 1 : 0;
    }
    if (problems > 0)
      std::fprintf(report, "%s: %d %s: the show would look broken (zebranium-check %s says more)\n",
                   folder.c_str(), problems, problems == 1 ? "problem" : "problems",
                   folder.c_str());
  }
  if (!writeWholeFile(out, zip.data(), zip.size(), error)) {
    return toolFail(error, 1);
  }
  std::fprintf(report, "%s: %zu of the show's files, %zu bytes\n", out.c_str(), plan.files.size(),
               zip.size());
  for (const PackLine& line : plan.lines)
    std::fprintf(report, "  %-9s %-12s %s\n", line.packed ? "packed" : "left out",
                 line.name.c_str(), line.why.c_str());
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  return runTool("zebranium-pack", USAGE, argc, argv, pack);
}
