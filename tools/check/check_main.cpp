// SPDX-License-Identifier: GPL-2.0-or-later
// zebranium-check [--pictures DIR] FOLDER|ZIP
//
// Checks a version as the show will play it and prints what it finds, with
// the fix for each. Exit status 1 when the show would look broken, 0 when
// it would not, 2 when FOLDER|ZIP cannot be checked.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/check/version_check.h"
#include "tools/common/tool_main.h"

namespace {

// Runs the version check from the command line and prints its report. check() reads the arguments,
// makes the folder for pictures, lets checkVersion() fill one report and prints it in a fixed
// order: files, scene, parts, findings, verdict. The verdict rests on the findings alone; the
// figures printed before them do not change the exit status. The usage text goes to runTool() and
// also follows the messages about wrong arguments.
const char* const USAGE =
    "usage: zebranium-check [--pictures DIR] FOLDER|ZIP\n"
    "       zebranium-check --help | --version\n"
    "  checks a version (a folder of the show's files, or a zip of zebranium-pack) as\n"
    "  the show plays it, laid over the show's own files: every file's kind; pictures\n"
    "  5 and 6 as stage 2 and the scene use them (the scene's shades, the sprites'\n"
    "  colours, the three sprites); the flight's marks; the scene over the flight\n"
    "  (or a sample path when the flight is the show's own), frame by frame: pixels\n"
    "  no face covers and far faces painted over near ones; and when each part of the\n"
    "  show starts. Exit status 1 when the show would look broken, 0 when not\n"
    "  --pictures DIR  the worst frames there as PNG files (made when missing)\n"
    "The show's own files are read from ZEBRANIUM_DATA, else where they are installed.\n";

int check(int argc, char** argv) {
  std::string pictures, data;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--pictures") {
      if (i + 1 >= argc)
        return toolFail("--pictures needs a folder\n" + std::string(USAGE));
      // The value is taken here, so a folder name that starts with a dash is not read as an
      // option.
      pictures = argv[++i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" does not end up here: it is taken as the version's path.
      return toolFail("unknown option " + arg + "\n" + USAGE);
    } else if (!data.empty()) {
      return toolFail("one version at a time\n" + std::string(USAGE));
    } else {
      data = arg;
    }
  }
  if (data.empty())
    return toolFail("a version to check is needed: a folder or a zip\n" + std::string(USAGE));
  if (!pictures.empty()) {
    std::error_code made;
    std::filesystem::create_directories(pictures, made);
    // create_directories() does not report an existing folder as an error, so both tests are
    // needed: one for a folder that cannot be made, one for a path that is something else. This
    // comes before the check, so a bad folder is reported without waiting for it.
    if (made || !std::filesystem::is_directory(pictures))
      return toolFail(pictures + ": " + (made ? made.message() : std::string("not a folder")) +
                      " (the folder for --pictures)");
  }
  VersionReport report;
  std::string error;
  // False means the check itself could not be done; what is wrong with the version comes back as
  // findings in the report.
  if (!checkVersion(data, pictures, report, error))
    return toolFail(error);

  std::printf("%s: checked as the show plays it, laid over the show's own files\n", data.c_str());
  for (const CheckedFile& file : report.files)
    std::printf("  %-12s %-18s %s\n", file.name.c_str(),
                file.version ? "the version's:" : "the show's own:", file.kind.c_str());
  const SceneFigures& s = report.scene;
  // Without this test, figures would be printed for a scene that was not checked.
  if (s.checked) {
    std::printf("the scene over %s: %d frames; %d with more than %d pixels no face covers "
                "(most %d, frame %d); %d with more than %d pixels of far faces over near ones "
                "(most %d, frame %d)\n",
                s.samplePath ? "a sample path (the flight is the show's own, made for its own "
                               "scene)"
                             : "the flight",
                s.frames, s.uncoveredFrames, UNCOVERED_IN_A_FRAME, s.mostUncovered,
                s.mostUncoveredFrame, s.farFrames, FAR_OVER_NEAR_IN_A_FRAME, s.mostFar,
                s.mostFarFrame);
    for (const std::string& picture : s.pictures)
      std::printf("  %s\n", picture.c_str());
  }
  // With no timed parts the heading is left out too, and the verdict is not affected.
  if (!report.parts.parts.empty()) {
    std::printf("parts, with the sound set up at 0.4 s:");
    for (size_t i = 0; i < report.parts.parts.size(); ++i)
      std::printf("%s %s at %.1f s", i ? "," : "", report.parts.parts[i].name.c_str(),
                  report.parts.parts[i].seconds);
    std::printf("\n");
  }
  int problems = 0;
  for (const Finding& f : report.findings) {
    std::fputs(findingText(f).c_str(), stdout);
    // Notes are printed but not counted: two notes and one problem give "1 problem" and status 1,
    // two notes alone give status 0.
    problems += f.problem ? 1 : 0;
  }
  if (problems == 0) {
    std::printf("%s: the show would look as it should\n", data.c_str());
    return 0;
  }
  std::printf("%s: %d %s: the show would look broken\n", data.c_str(), problems,
              problems == 1 ? "problem" : "problems");
  return 1;
}

} // namespace

int main(int argc, char** argv) {
  return runTool("zebranium-check", USAGE, argc, argv, check);
}
