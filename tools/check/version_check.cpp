// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/check/version_check.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "display/title_pictures.h"
#include "geometry/trig_tables.h"
#include "platform/files/png_files.h"
#include "platform/files/show_folder.h"
#include "platform/versions/version_archive.h"
#include "platform/versions/version_folder.h"
#include "platform/viewer/screen_picture.h"
#include "shell/show_files.h"
#include "tools/check/stage_pictures_check.h"
#include "tools/common/depth_check.h"
#include "tools/common/scene_file.h"
#include "tools/common/show_file_kind.h"
#include "tools/common/whole_file.h"

namespace fs = std::filesystem;

namespace {

// Checks a version, given as a folder or a zip, and fills a VersionReport with what each file is,
// what is wrong with it, and how the scene and the show's parts come out. checkVersion leads: it
// settles which files are the version's own, gets one play folder from playFolderOf and reads
// every show file from there. A file the show cannot use ends the check early, because the later
// steps decode those files. Otherwise the pictures, the replay in checkScene and the timed play
// follow, each adding to the same findings.
constexpr int PIXELS = 64000;
constexpr int MARKS = 3;

size_t limitFor(const std::string& name) {
  if (name.ends_with(".bi2"))
    return SCENE_FILE_LIMIT;
  // Has to stand before the .dat test, which keys.dat would also match and so get the title
  // pictures' limit.
  if (name == "keys.dat")
    return COMMAND_FILE_LIMIT;
  if (name.ends_with(".dat"))
    return TITLE_FILE_LIMIT;
  return VERSION_FILE_LIMIT;
}

std::string kindOf(const std::string& name, const std::vector<uint8_t>& bytes) {
  if (name == "keys.dat") {
    std::string marks;
    int count = 0;
    // Marks are 'q' bytes, listed as ticks counted from 1, and both the list and the count stop at
    // three. The bytes 44q4q give "5 ticks, 2 marks (at ticks 3, 5)".
    for (size_t i = 0; i < bytes.size(); ++i)
      if (bytes[i] == 'q' && count < MARKS)
        marks += (count++ ? ", " : "") + std::to_string(i + 1);
    return "a flight of " + std::to_string(bytes.size()) + " ticks, " + std::to_string(count) +
           (count == 1 ? " mark" : " marks") + (count ? " (at ticks " + marks + ")" : "");
  }
  // A scene that does not decode falls through to the general description, so the report still
  // says what the bytes are.
  if (name.ends_with(".bi2")) {
    SceneMesh mesh;
    if (decodeScene(bytes, mesh))
      return "a scene of " + std::to_string(mesh.vertices.size()) + " vertices and " +
             std::to_string(mesh.faces.size()) + " faces";
  }
  const std::string kind = describeFileKind(bytes);
  return kind.empty() ? "of no kind the check knows" : kind;
}

// One frame kept for a picture.
struct KeptFrame {
  // Stays -1 until keep runs, which is how checkScene knows there is no picture to write.
  int frame = -1;
  std::vector<uint8_t> stage, depth, counted;
  std::vector<int32_t> painted, nearest;

  // Copies the pixels, because the replay hands out pointers to buffers that it fills again for
  // the next frame.
  void keep(const DepthCheckImages& f) {
    frame = f.frame;
    stage.assign(f.stage, f.stage + PIXELS);
    depth.assign(f.depth, f.depth + PIXELS);
    counted.assign(f.counted, f.counted + PIXELS);
    painted.assign(f.paintedFace, f.paintedFace + PIXELS);
    nearest.assign(f.nearestFace, f.nearestFace + PIXELS);
  }
  // The pointers lead into this object's own vectors, so they hold only until the next keep or the
  // end of the object.
  DepthCheckImages images() const {
    return {frame, stage.data(), depth.data(), counted.data(), painted.data(), nearest.data()};
  }
};

bool decodePicture(const std::string& path, Picture& picture, Palette& palette) {
  return decodeTitlePicture(picture, palette, path.c_str()) == 0;
}

void checkScene(const std::string& folder, bool sceneIsVersions, bool flightIsVersions,
                const std::string& picturesDir, VersionReport& report) {
  SceneFigures& s = report.scene;
  std::vector<uint8_t> keys;
  std::string error;
  // Only a new scene with the show's own flight gets the sample path. In the other three cases
  // keys.dat is replayed, and if it cannot be read the function returns with checked still false.
  s.samplePath = sceneIsVersions && !flightIsVersions;
  if (s.samplePath)
    keys = samplePath();
  else if (!readWholeFile(folder + "/keys.dat", COMMAND_FILE_LIMIT, keys, error))
    return;
  KeptFrame worstUncovered, worstFar;
  DepthCheckReport depth;
  buildTrigTables(1);
  try {
    depth = checkPaintersOrder(folder + "/level01.bi2", keys, [&](const DepthCheckImages& f) {
      int open = 0;
      // Row 0 is left out: the triangle fill starts at row 1, so counting it would add 320
      // uncovered pixels to every frame.
      for (int p = 320; p < PIXELS; ++p)
        open += f.paintedFace[p] < 0 ? 1 : 0;
      int far = 0;
      for (int p = 0; p < PIXELS; ++p)
        far += f.counted[p];
      // Both keep tests must run before the maxima below are raised, or the comparison with them
      // could never succeed. The comparison is strict, so with 100, 300 and 300 open pixels the
      // second frame is the one kept.
      if (!picturesDir.empty() && open > s.mostUncovered && open > UNCOVERED_IN_A_FRAME)
        worstUncovered.keep(f);
      if (!picturesDir.empty() && far > s.mostFar && far > FAR_OVER_NEAR_IN_A_FRAME)
        worstFar.keep(f);
      if (open > s.mostUncovered) {
        s.mostUncovered = open;
        s.mostUncoveredFrame = f.frame;
      }
      if (far > s.mostFar) {
        s.mostFar = far;
        s.mostFarFrame = f.frame;
      }
    });
  } catch (const std::runtime_error& e) {
    // A scene that fails to load becomes a problem in the report instead of an exception for the
    // caller; checked stays false and the figures stay zero.
    report.findings.push_back({true, "level01.bi2",
                               std::string("the show cannot load it: ") + e.what(),
                               "make it with zebranium-scene"});
    return;
  }
  s.checked = true;
  s.frames = static_cast<int>(depth.differing.size());
  // The two lists are equally long, since the replay adds one entry to each for every frame it
  // draws.
  for (size_t i = 0; i < depth.differing.size(); ++i) {
    s.uncoveredFrames += depth.uncovered[i] > UNCOVERED_IN_A_FRAME ? 1 : 0;
    s.farFrames += depth.differing[i] > FAR_OVER_NEAR_IN_A_FRAME ? 1 : 0;
  }
  const std::string over = s.samplePath ? "the sample path" : "the flight";
  // A single frame past the limit is enough for a problem here, unlike the far faces below, which
  // are allowed a share of the frames.
  if (s.uncoveredFrames > 0)
    report.findings.push_back(
        {true, "level01.bi2",
         std::to_string(s.uncoveredFrames) + " of " + std::to_string(s.frames) + " frames of " +
             over + " show pixels no face covers (up to " + std::to_string(s.mostUncovered) +
             " of 64000, frame " + std::to_string(s.mostUncoveredFrame) +
             "): the show never clears its screen, so old frames show through there",
         sceneIsVersions ? "close the scene: zebranium-scene --sky wraps the model in a box"
                         : "keep the flight inside the scene"});
  // The share is compared strictly: of 200 frames, 10 with far faces over near ones are just a
  // note, and the 11th makes it a problem.
  if (s.farFrames > FAR_OVER_NEAR_FRAMES * s.frames)
    report.findings.push_back(
        {true, "level01.bi2",
         std::to_string(s.farFrames) + " of " + std::to_string(s.frames) + " frames of " + over +
             " paint far faces over near ones in more than " +
             std::to_string(FAR_OVER_NEAR_IN_A_FRAME) + " pixels (up to " +
             std::to_string(s.mostFar) + ", frame " + std::to_string(s.mostFarFrame) +
             "): the show orders faces by their corners' summed depth",
         "cut the model's large faces: zebranium-scene cuts them; smaller faces near objects "
         "order better"});
  else if (s.farFrames > 0)
    report.findings.push_back({false, "level01.bi2",
                               std::to_string(s.farFrames) + " of " + std::to_string(s.frames) +
                                   " frames paint far faces over near ones in more than " +
                                   std::to_string(FAR_OVER_NEAR_IN_A_FRAME) + " pixels",
                               ""});

  if (picturesDir.empty())
    return;
  Picture picture{};
  Palette palette{};
  std::array<uint8_t, 768> rgb{};
  // The panels are coloured with picture 6's palette, scaled to 8 bits. If the picture does not
  // decode, rgb stays all zero and the faces come out black, with the red and green marks still
  // visible.
  if (decodePicture(folder + "/title6.dat", picture, palette))
    for (size_t i = 0; i < rgb.size(); ++i)
      rgb[i] = dacTo8(palette.components[i]);
  for (const auto& [kept, name] :
       {std::pair{&worstUncovered, "uncovered"}, std::pair{&worstFar, "far-over-near"}}) {
    // No frame passed the limit for this picture, so there is nothing to draw.
    if (kept->frame < 0)
      continue;
    const std::string path =
        picturesDir + "/" + name + "-frame" + std::to_string(kept->frame) + ".png";
    // A picture that cannot be written is reported as a note, so a full disk or a wrong folder
    // does not make the version broken.
    std::string why;
    if (writePng(path, DEPTH_PANELS_WIDTH, 200, depthCheckPanels(kept->images(), rgb.data()).data(),
                 why))
      s.pictures.push_back(path);
    else
      report.findings.push_back({false, "", why, ""});
  }
}

} // namespace

// Findings that are only notes do not count. checkVersion also asks this midway, so a problem
// added earlier changes which later steps run.
bool VersionReport::broken() const {
  return std::any_of(findings.begin(), findings.end(), [](const Finding& f) { return f.problem; });
}

std::vector<uint8_t> samplePath() {
  // 660 ticks in all. The look uses 64 ticks of '5', split around 64 of '8', so the view is level
  // again before the moves ahead.
  std::vector<uint8_t> path(256, '4');
  path.insert(path.end(), 32, '5');
  path.insert(path.end(), 64, '8');
  path.insert(path.end(), 32, '5');
  path.insert(path.end(), 20, 's');
  path.insert(path.end(), 256, '6');
  return path;
}

bool checkVersion(const std::string& data, const std::string& picturesDir, VersionReport& report,
                  std::string& error) {
  // Clears whatever an earlier check left, as the findings and figures below are added to and
  // compared with what is there.
  report = {};
  const std::vector<std::string> names(std::begin(SHOW_FILES), std::end(SHOW_FILES));
  std::error_code ec;
  std::vector<std::string> versions;
  // With ec given, a path that does not exist yields false instead of throwing, and goes on to the
  // zip reader, which supplies the error text.
  if (fs::is_directory(data, ec)) {
    // symlink_status does not follow links, so a link whose target is gone still counts as a file
    // of the version.
    for (const std::string& name : names)
      if (fs::exists(fs::symlink_status(data + "/" + name, ec)))
        versions.push_back(name);
  } else {
    report.zip = true;
    std::vector<VersionFile> files;
    if (!readVersionZipFile(data, names, files, error)) {
      error = data + ": " + error;
      return false;
    }
    for (const VersionFile& file : files)
      versions.push_back(file.name);
  }
  // A file the same as the show's own, byte for byte, is the show's own (a
  // version is often a copy of the show's folder with some files made anew).
  const std::string own = findOwnShowFolder(names, processShowPlaces());
  if (!own.empty() && !report.zip)
    std::erase_if(versions, [&](const std::string& name) {
      // A file that cannot be read on either side stays in the list as the version's own. Dropping
      // an unchanged keys.dat here is what later lets checkScene choose the sample path.
      std::vector<uint8_t> mine, theirs;
      std::string unread;
      return readWholeFile(data + "/" + name, limitFor(name), mine, unread) &&
             readWholeFile(own + "/" + name, limitFor(name), theirs, unread) && mine == theirs;
    });
  std::string folder;
  // Both returns further down call removeVersionFolder first; a new return placed between them has
  // to do the same.
  if (!playFolderOf(data, names, folder, error))
    return false;

  auto isVersions = [&](const std::string& name) {
    return std::find(versions.begin(), versions.end(), name) != versions.end();
  };
  for (const std::string& name : names) {
    CheckedFile line{name, isVersions(name), ""};
    std::vector<uint8_t> bytes;
    std::string why;
    if (!readWholeFile(folder + "/" + name, limitFor(name), bytes, why)) {
      line.kind = "missing";
      report.findings.push_back(
          {true, name, why + ": the show stops at start-up",
           "give the version the file, or set ZEBRANIUM_DATA to the show's own files"});
      report.files.push_back(line);
      continue;
    }
    line.kind = kindOf(name, bytes);
    // The warning is looked at only when the kind is accepted. It counts as a problem for keys.dat
    // alone and as a note for the other files.
    std::string warning;
    if (!checkShowFileKind(name, bytes, why, warning)) {
      report.findings.push_back({true, name, why, ""});
    } else if (!warning.empty()) {
      // A flight without its third mark never ends the scene.
      report.findings.push_back({name == "keys.dat", name, warning,
                                 "mark the end with Space in zebranium-fly (the third mark ends "
                                 "the flight)"});
    }
    report.files.push_back(line);
  }
  // A broken version is still a completed check, so the result is true and the caller learns the
  // verdict from broken(). The scene and part figures keep their defaults.
  if (report.broken()) {
    removeVersionFolder();
    return true; // the rest needs files the show can use
  }

  auto five = std::make_unique<Picture>();
  auto six = std::make_unique<Picture>();
  Palette fivePalette{}, sixPalette{};
  if (decodePicture(folder + "/title5.dat", *five, fivePalette) &&
      decodePicture(folder + "/title6.dat", *six, sixPalette)) {
    for (Finding& f : checkStagePictures(*five, fivePalette, *six, sixPalette))
      report.findings.push_back(std::move(f));
  }
  checkScene(folder, isVersions("level01.bi2"), isVersions("keys.dat"), picturesDir, report);
  // The show not ending is reported only if nothing else is a problem by now, and that includes
  // what checkScene has just found.
  if (!playForPartTimes(folder, PLAY_LIMIT_SECONDS, report.parts, report.partsError))
    // A build that cannot time them says so without failing the version.
    report.findings.push_back({partTimesMade(), "", report.partsError, ""});
  else if (!report.parts.ended && !report.broken())
    report.findings.push_back({true, "keys.dat",
                               "the show had not ended after " +
                                   std::to_string(static_cast<int>(PLAY_LIMIT_SECONDS)) +
                                   " s: it waits for Escape",
                               ""});
  removeVersionFolder();
  return true;
}
