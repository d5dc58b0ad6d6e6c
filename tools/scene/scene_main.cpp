// SPDX-License-Identifier: GPL-2.0-or-later
// zebranium-scene [options] IN.obj OUT.bi2
//
// Makes a Wavefront OBJ model into a scene file the show reads, simplified
// until it fits the file, placed against the viewer as asked. One file unit
// is 20 scene units, a move is 100 scene units (5 file units). Exit status 2
// when the model cannot be read or made to fit, 1 when the preview or OUT
// cannot be written (both then stay as they were: they are replaced
// together).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files/os_calls.h"
#include "platform/files/safe_file.h"
#include "platform/files/show_folder.h"
#include "tools/common/tool_main.h"
#include "tools/scene/obj_scene.h"
#include "tools/scene/start_view.h"

namespace {

// Turns the command line into SceneOptions and two file names, then runs one straight line of
// work: palette, mesh, first frame, encoded bytes, output, report. Everything that can fail on the
// input side comes before the first output file is opened, so those failures leave nothing half
// written. The preview image and the start warnings come from the same first frame, computed once
// from the finished mesh. Hints and warnings follow the commit and leave the exit status alone.
const char* const USAGE =
    "usage: zebranium-scene [--scale S] [--up y|z] [--flip-winding] [--max-faces N]\n"
    "                       [--offset X,Y,Z] [--eye-height H] [--heading DEG] [--sky]\n"
    "                       [--preview FILE.png [--data DIR]] IN.obj OUT.bi2\n"
    "       zebranium-scene --help | --version\n"
    "  --scale S        multiply the model's coordinates by S (default 1)\n"
    "  --up y|z         the model's up axis (default y: the front looks along -z)\n"
    "  --flip-winding   faces wound clockwise are the front (or: seen from inside)\n"
    "  --max-faces N    at most N faces, fillers included (default and most: 32767);\n"
    "                   a model past it is simplified until it fits\n"
    "  --offset X,Y,Z   move the model by X,Y,Z of its own units and axes; the viewer\n"
    "                   starts at the origin\n"
    "  --eye-height H   the eye H model units above the nearest face under it (with\n"
    "                   none, the topmost over it; with neither, the lowest point)\n"
    "  --heading DEG    the viewer turned DEG degrees to the right of the model's front\n"
    "  --sky            wrap the model and the start in a box seen from inside, so that\n"
    "                   every view meets a face (the show never clears its screen)\n"
    "  --preview FILE   the scene's first frame from the start as a 320x200 PNG, in the\n"
    "                   colours the show gives it: title5.dat's palette, tinted\n"
    "  --data DIR       where title5.dat is read for the preview (default: OUT's\n"
    "                   folder when it holds one, else the show's own files)\n";

constexpr const char* SCENE_PALETTE_FILE = "title5.dat";

// Accepts the text only when strtod consumes all of it, so "2x" fails and "1e3" gives 1000. The
// value is overwritten even when the result is false, so a caller must not use it then.
bool parseNumber(const std::string& text, double& value) {
  // Without this test an empty text would pass as 0, since strtod stops at its start, which is
  // also its end.
  if (text.empty())
    return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  // An overflow such as "1e999" comes back from strtod as infinity and is refused here, as are
  // "inf" and "nan".
  return end == text.c_str() + text.size() && std::isfinite(value);
}

// Exactly three numbers with two commas between them. The parts already parsed stay in value when
// a later one fails.
bool parseTriple(const std::string& text, Point3& value) {
  size_t at = 0;
  for (size_t k = 0; k < 3; ++k) {
    const size_t comma = text.find(',', at);
    // The first two parts must end at a comma and the third must not: "1,2" fails at k = 1 and
    // "1,2,3,4" at k = 2. "1,,3" passes this test, but its empty middle part is refused by
    // parseNumber.
    if ((k < 2) != (comma != std::string::npos))
      return false;
    const std::string part = text.substr(at, k < 2 ? comma - at : std::string::npos);
    if (!parseNumber(part, value[k]))
      return false;
    at = comma + 1;
  }
  return true;
}

bool isFile(const std::string& path) {
  return pathKind(path) == PathKind::File;
}

// "a/b.bi2" gives "a", "b.bi2" gives "." and "/b.bi2" gives "/", so the result is never empty.
std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// title5.dat of --data, else beside OUT, else where the show's files are.
std::string paletteFile(const std::string& dataDir, const std::string& out) {
  // Returned without looking whether the file exists: a wrong --data then fails in scenePalette
  // instead of quietly falling back to another palette.
  if (!dataDir.empty())
    return dataDir + "/" + SCENE_PALETTE_FILE;
  const std::string beside = folderOf(out) + "/" + SCENE_PALETTE_FILE;
  if (isFile(beside))
    return beside;
  const std::string show = findShowFolder({SCENE_PALETTE_FILE}, processShowPlaces());
  // An empty result means that no palette was found, which convert reports as an error of its own.
  return show.empty() ? "" : show + "/" + SCENE_PALETTE_FILE;
}

int convert(int argc, char** argv) {
  SceneOptions options;
  std::string previewPath, dataDir;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--flip-winding") {
      options.flipWinding = true;
      continue;
    }
    if (arg == "--sky") {
      options.sky = true;
      continue;
    }
    // Every option named here needs a branch in the chain below, whose last else takes whatever is
    // left as --data.
    const bool takesValue = arg == "--scale" || arg == "--up" || arg == "--max-faces" ||
                            arg == "--offset" || arg == "--eye-height" || arg == "--heading" ||
                            arg == "--preview" || arg == "--data";
    if (takesValue && i + 1 >= argc)
      return toolFail(arg + " needs a value\n" + USAGE);
    if (!takesValue) {
      // A lone "-" counts as a file name. Values never reach this test, so "--offset -1,0,0"
      // works.
      if (arg.size() > 1 && arg[0] == '-')
        return toolFail("unknown option " + arg + "\n" + USAGE);
      files.push_back(arg);
      continue;
    }
    const std::string value = argv[++i];
    if (arg == "--up") {
      if (value != "y" && value != "z")
        return toolFail("--up takes y or z, not \"" + value + "\"");
      options.up = value == "y" ? UpAxis::Y : UpAxis::Z;
    } else if (arg == "--scale") {
      // Zero must not get through: startWarnings divides by the scale to turn file units back into
      // model units.
      if (!parseNumber(value, options.scale) || !(options.scale > 0))
        return toolFail("--scale takes a finite number above 0, not \"" + value + "\"");
    } else if (arg == "--max-faces") {
      double n = 0;
      // Parsed as a double so that fractions are seen and refused: 2.5 differs from its floor,
      // while "1e3" is a valid 1000.
      if (!parseNumber(value, n) || n != std::floor(n) || n < 1)
        return toolFail("--max-faces takes a whole number from 1 to " +
                        std::to_string(SCENE_MAX_COUNT) + ", not \"" + value + "\"");
      if (n > SCENE_MAX_COUNT)
        return toolFail("--max-faces " + value + ": a scene file holds at most " +
                        std::to_string(SCENE_MAX_COUNT) +
                        " faces, fillers included; give --max-faces " +
                        std::to_string(SCENE_MAX_COUNT) +
                        " or less, or leave it out to simplify the model until it fits");
      // The cast is exact, because n is by now a whole number from 1 to SCENE_MAX_COUNT.
      options.maxFaces = static_cast<int>(n);
    } else if (arg == "--offset") {
      if (!parseTriple(value, options.start.offset))
        return toolFail("--offset takes three finite numbers X,Y,Z, not \"" + value + "\"");
    } else if (arg == "--eye-height") {
      if (!parseNumber(value, options.start.eyeHeight))
        return toolFail("--eye-height takes a finite number, not \"" + value + "\"");
      // A height of 0 is a real request, the eye on the floor, so a flag and not the value tells
      // placeModel to look for a floor.
      options.start.eyeHeightGiven = true;
    } else if (arg == "--heading") {
      // Negative angles and those past a full turn are fine: placeModel leaves the vertices
      // unturned for multiples of 360.
      if (!parseNumber(value, options.start.heading))
        return toolFail("--heading takes a finite number of degrees, not \"" + value + "\"");
    } else if (arg == "--preview") {
      previewPath = value;
    } else {
      dataDir = value;
    }
  }
  // Options may stand between the names; only the order of the two names matters, input first.
  if (files.size() != 2)
    return toolFail(std::string("one OBJ file and one output file are needed\n") + USAGE);
  if (!dataDir.empty() && previewPath.empty())
    return toolFail("--data only says where title5.dat is read for --preview; give --preview "
                    "FILE.png too");

  std::string error;
  std::array<uint8_t, 768> palette{};
  std::string paletteFrom;
  if (!previewPath.empty()) {
    // Read before anything is written: a preview that cannot be made leaves
    // no scene behind either.
    paletteFrom = paletteFile(dataDir, files[1]);
    if (paletteFrom.empty())
      return toolFail("--preview needs title5.dat for the colours the scene is shown in; none is "
                      "beside " +
                      files[1] + " nor among the show's files: give --data DIR");
    if (!scenePalette(paletteFrom, palette, error))
      return toolFail(error + " (the preview's colours); give --data DIR with the version's "
                              "title5.dat");
  }

  SceneMesh mesh;
  SceneReport report;
  if (!sceneFromObj(files[0], options, mesh, report, error))
    return toolFail(error);
  // Needed without --preview too, since startWarnings looks in it for a drawn face.
  const std::vector<uint8_t> frame = firstFrame(mesh);
  // Both written aside and synced, then renamed together: a failure of
  // either leaves both as they were.
  const std::vector<uint8_t> bytes = encodeScene(mesh);
  SafeFile preview;
  SafeFile scene;
  // The preview joins the list only when asked for, as otherwise it is never opened.
  std::vector<SafeFile*> together = {&scene};
  if (!previewPath.empty())
    together.insert(together.begin(), &preview);
  // The chain stops at the first step that fails, so error holds that step's reason, and
  // commitTogether is reached only when each file has been fully written.
  if ((!previewPath.empty() &&
       (!preview.open(previewPath, error) || !writePreview(preview, frame, palette, error) ||
        !preview.settle(error))) ||
      !scene.open(files[1], error) || !scene.write(bytes.data(), bytes.size(), error) ||
      !commitTogether(together, error)) {
    return toolFail(error, 1);
  }
  std::printf("%s: %s\n", files[1].c_str(), describeScene(report).c_str());
  std::printf("%s\n", describeStart(report, options).c_str());
  std::printf("%s\n", describeSteps(report, options).c_str());
  if (!report.upHint.empty())
    std::printf("hint: %s\n", report.upHint.c_str());
  if (!previewPath.empty())
    std::printf("%s: the first frame, in the colours of %s\n", previewPath.c_str(),
                paletteFrom.c_str());
  for (const std::string& warning : startWarnings(mesh, frame, options))
    toolSay("warning: " + warning);
  // lookRound draws 18 views: sixteen headings, one up and one down. A view counts as uncovered
  // only past UNCOVERED_IN_A_VIEW open pixels, while mostUncovered is the largest count over all
  // of them.
  if (!options.sky) {
    const LookRound round = lookRound(mesh);
    if (round.uncoveredViews > 0)
      std::printf("hint: %d of %d views round the start show pixels no face covers (up to %d "
                  "of 64000), where the show, which never clears its screen, leaves old frames "
                  "(moving objects smear); --sky closes the scene in a box\n",
                  round.uncoveredViews, round.views, round.mostUncovered);
  }
  return 0;
}

} // namespace

// convert has no branch for --help or --version and would refuse them as unknown options, so they
// have to be answered before it is called.
int main(int argc, char** argv) {
  return runTool("zebranium-scene", USAGE, argc, argv, convert);
}
