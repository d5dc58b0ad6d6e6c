// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/scene/obj_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "tools/common/whole_file.h"
#include "tools/scene/face_cutting.h"
#include "tools/scene/obj_reader.h"
#include "tools/scene/scene_fit.h"
#include "tools/scene/scene_placement.h"
#include "tools/scene/scene_sky.h"

namespace {

// Only a dot after the last slash counts as an extension: "ship.3ds" gives "ship", while
// "models.v2/ship" comes back whole because its dot belongs to a directory.
std::string withoutExtension(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of('/');
  return dot == std::string::npos || (slash != std::string::npos && dot < slash)
             ? path
             : path.substr(0, dot);
}

// For ship.3ds the advice names "assimp export ship.3ds ship.obj", the output put beside the
// input.
std::string convertFirst(const std::string& path) {
  return "convert it first: assimp export " + path + " " + withoutExtension(path) +
         ".obj (Debian's assimp-utils)";
}

} // namespace

// Runs the stages in a fixed order: read, place, drop flat and repeated triangles, measure, build
// the sky, fit, append the sky, arrange. A failure at any stage returns false with error set. The
// mesh is emptied at the start and filled only by arrangeScene at the end, so a failed call leaves
// it empty, while the report may be partly filled.
bool sceneFromObj(const std::string& path, const SceneOptions& options, SceneMesh& mesh,
                  SceneReport& report, std::string& error) {
  mesh = {};
  report = {};
  // Besides guarding the placement, this refuses NaN, infinity, zero and negatives, which
  // describeSteps could not sensibly divide by.
  if (!std::isfinite(options.scale) || !(options.scale > 0)) {
    error = "the scale must be a finite number above 0";
    return false;
  }
  std::vector<uint8_t> bytes;
  if (!readWholeFile(path, MODEL_FILE_LIMIT, bytes, error))
    return false;
  const ModelFileKind kind = modelFileKind(bytes);
  // Text is read as OBJ whatever its name, as a misnamed OBJ still converts;
  // the name is said only when the bytes leave the kind open.
  const ModelFileKind named = modelKindByName(path);
  if (!kind.kind.empty()) {
    // The name is believed only when the bytes say no more than "binary data" and the name's
    // format is convertible. A ship.3ds with such bytes is then reported as "binary data, named as
    // a 3DS model" with the advice to convert it; a recognised kind, such as a picture, overrides
    // the name.
    const bool byName = !kind.convertible && named.convertible && kind.kind == "binary data";
    error = path + ": " + kind.kind + (byName ? ", named as " + named.kind : "") +
            ", not the text of a Wavefront OBJ model; " +
            (kind.convertible || byName ? convertFirst(path) : "give the model's .obj file");
    return false;
  }
  ObjModel model;
  // A view into bytes, not a copy: it must not be used once bytes is emptied after the read.
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!readObjModel(text, options.scale, options.flipWinding, model, error)) {
    error = path + ": " + error;
    return false;
  }
  bytes = {};
  report.materialsIgnored = model.materialsIgnored;

  Placement placement;
  if (!placeModel(model.positions, model.triangles, options, placement, error)) {
    error = path + ": " + error;
    return false;
  }
  std::vector<Triangle> triangles;
  triangles.reserve(model.triangles.size());
  for (const Triangle& t : model.triangles) {
    // Tested on the placed vertices rather than the model's positions. The same index serves both
    // arrays, so placement.vertices must keep the order of model.positions.
    if (faceFacing(placement.vertices[t[0]], placement.vertices[t[1]], placement.vertices[t[2]]) <
        0)
      ++report.flat;
    else
      triangles.push_back(t);
  }
  // Reached by a text with no faces and also by one whose triangles were all flat. Only a text
  // that defines materials and gave no triangles at all is called a material library.
  if (triangles.empty()) {
    error =
        model.definesMaterials && model.triangles.empty()
            ? path + ": a material library (.mtl), not a model: give the .obj file that "
                     "names it"
            : path + ": no faces to make a scene of" +
                  (named.convertible ? "; named as " + named.kind + ": " + convertFirst(path) : "");
    return false;
  }
  // Adds the repeats found here to those the reader already left out, and caps the sum before it
  // is narrowed to int.
  report.repeated = static_cast<int>(std::min<size_t>(
      dropRepeats(placement.vertices, triangles) + model.repeatedTriangles, INT32_MAX));
  // Counted after flat and repeated triangles are gone and before fitting: 12 triangles with 1
  // flat and 2 repeated give 9.
  report.sourceTriangles = static_cast<int>(std::min<size_t>(triangles.size(), INT32_MAX));
  report.upHint = upAxisHint(model.positions, triangles, options.up);
  report.eye = placement.eye;
  report.floorFound = placement.floorFound;
  report.floorLevel = placement.floorLevel;

  // The model's bounds in its own axes and units, as the eye and --offset
  // are given.
  std::array<double, 3> low{}, high{};
  // Starting from the infinities lets the first corner set both bounds. Only corners of kept
  // triangles are measured, so a position used by flat faces alone does not widen them. This has
  // to precede fitScene, after which the triangles' indices need not match model.positions.
  low.fill(HUGE_VAL);
  high.fill(-HUGE_VAL);
  for (const Triangle& t : triangles)
    for (const uint32_t corner : t)
      for (size_t k = 0; k < 3; ++k) {
        low[k] = std::min(low[k], model.positions[corner][k]);
        high[k] = std::max(high[k], model.positions[corner][k]);
      }
  report.low = low;
  report.high = high;

  FitLimits limits;
  limits.maxFaces = static_cast<size_t>(options.maxFaces);
  limits.pieceSide = PIECE_SIDE_LIMIT;
  Sky sky;
  if (options.sky) {
    // The sky is put round the placed model, so these bounds are in the show's coordinates, unlike
    // low and high.
    std::array<double, 3> showLow{}, showHigh{};
    showLow.fill(HUGE_VAL);
    showHigh.fill(-HUGE_VAL);
    for (const Triangle& t : triangles)
      for (const uint32_t corner : t) {
        const MeshVertex& v = placement.vertices[corner];
        const double c[3] = {v.x, v.y, v.z};
        for (size_t k = 0; k < 3; ++k) {
          showLow[k] = std::min(showLow[k], c[k]);
          showHigh[k] = std::max(showHigh[k], c[k]);
        }
      }
    // A square of side L / sqrt(2) has a diagonal of L, so the two triangles halving it have no
    // side past L: for L = 100 the square's side is about 70.7.
    sky = skyAround(showLow, showHigh, PIECE_SIDE_LIMIT / std::sqrt(2.0));
    cutAlongPlane(sky.vertices, sky.triangles, START_CUT_Z);
    // The sky joins the model only after fitting, so its share of the file's counts is set aside
    // beforehand.
    limits.reserve = skyReserve(sky);
    const FaceCount alone = countScene(sky.vertices, sky.triangles);
    // A sky that alone passes the limits leaves no room however far the model is simplified, so it
    // is refused before the fitting is tried.
    if (alone.faces > limits.maxFaces || alone.vertices > static_cast<size_t>(SCENE_MAX_COUNT)) {
      char why[400];
      std::snprintf(why, sizeof why,
                    "%s: --sky: a box round a model this large, in the pieces the show draws "
                    "whole, takes %zu faces and %zu vertices, past the %d a scene file holds "
                    "(or --max-faces); give a smaller --scale",
                    path.c_str(), alone.faces, alone.vertices, options.maxFaces);
      error = why;
      return false;
    }
  }

  FitOutcome fit;
  // The eye and floor were copied to the report earlier; placement.vertices must not be read after
  // this move.
  std::vector<MeshVertex> vertices = std::move(placement.vertices);
  if (!fitScene(vertices, triangles, limits, fit)) {
    char why[400];
    // The order of the cases picks the advice. Too many pieces, or cutting work used up, call for
    // a smaller scale. Otherwise leastFaces decides: at --max-faces 1000 with 1500 needed, and
    // SCENE_MAX_COUNT no lower, the reason asks for 1500 or more; past SCENE_MAX_COUNT no option
    // helps and the model itself must be decimated.
    if (fit.tooLarge)
      std::snprintf(why, sizeof why,
                    "%s: cut into the pieces the show draws whole (no side past %.0f file "
                    "units), the model takes more faces than a scene file holds%s; give a "
                    "smaller --scale",
                    path.c_str(), PIECE_SIDE_LIMIT, options.sky ? " with its sky" : "");
    else if (fit.outOfCutWork)
      std::snprintf(why, sizeof why,
                    "%s: simplified as far as the cutting's work for one model allows, the "
                    "model still needs %zu faces: its faces are too large or too long against "
                    "the pieces the show draws whole (no side past %.0f file units); give a "
                    "smaller --scale",
                    path.c_str(), fit.leastFaces, PIECE_SIDE_LIMIT);
    else if (fit.leastFaces <= static_cast<size_t>(SCENE_MAX_COUNT))
      std::snprintf(why, sizeof why,
                    "%s: simplified as far as it goes, the model still needs %zu faces with the "
                    "fillers that keep the shades in order, past --max-faces %d; give --max-faces "
                    "%zu or more",
                    path.c_str(), fit.leastFaces, options.maxFaces, fit.leastFaces);
    else
      std::snprintf(why, sizeof why,
                    "%s: simplified as far as it goes, the model still needs %zu faces with the "
                    "fillers that keep the shades in order; a scene file holds %d: decimate it "
                    "in a modelling program first",
                    path.c_str(), fit.leastFaces, SCENE_MAX_COUNT);
    error = why;
    return false;
  }
  report.simplified = fit.simplified;
  report.clustered = fit.clustered;
  report.simplifyError = fit.error;
  report.cut = static_cast<int>(std::min<size_t>(fit.cutTriangles, INT32_MAX));
  // Taken before the sky's triangles are appended, so it counts the model's alone.
  report.triangles = static_cast<int>(triangles.size());
  if (options.sky) {
    // The sky's indices start at 0 and must be shifted past the model's vertices: after 500 of
    // them, the sky's corner 3 becomes 503.
    const auto first = static_cast<uint32_t>(vertices.size());
    vertices.insert(vertices.end(), sky.vertices.begin(), sky.vertices.end());
    for (Triangle t : sky.triangles) {
      for (uint32_t& corner : t)
        corner += first;
      triangles.push_back(t);
    }
    report.skyTriangles = static_cast<int>(sky.triangles.size());
  }
  // Comes last so that the sky's triangles are arranged with the model's; the vertex and face
  // counts that follow therefore include the sky, and the faces the fillers too.
  report.fillers = static_cast<int>(arrangeScene(vertices, triangles, mesh));
  report.vertices = static_cast<int>(mesh.vertices.size());
  report.faces = static_cast<int>(mesh.faces.size());
  return true;
}

std::string describeScene(const SceneReport& r) {
  // Simplified, the count kept is that of the pieces.
  char cut[160] = "";
  // With 100 source triangles and 20 added by cutting this says 120.
  if (r.cut > 0 && !r.simplified)
    std::snprintf(cut, sizeof cut, ", %d once cut where the show would draw them wrong",
                  r.sourceTriangles + r.cut);
  char simplified[160] = "";
  if (r.simplified)
    std::snprintf(simplified, sizeof simplified,
                  " simplified to %d (its shape kept to %.2g%% of its size%s)", r.triangles,
                  r.simplifyError * 100,
                  r.clustered ? ", clustered: its pieces do not join up" : "");
  char repeated[64] = "";
  if (r.repeated > 0)
    std::snprintf(repeated, sizeof repeated, " and %d repeated", r.repeated);
  char sky[96] = "";
  if (r.skyTriangles > 0)
    std::snprintf(sky, sizeof sky, "; a sky of %d triangles round it", r.skyTriangles);
  char text[800];
  // Adding 0.0 turns a negative zero into a plain one, so a bound never prints as "-0".
  std::snprintf(text, sizeof text,
                "%d triangles%s%s; %d vertices, %d faces (%d fillers, %d without area%s left "
                "out), bounds x %g..%g y %g..%g z %g..%g in the model's units%s%s",
                r.sourceTriangles, simplified, cut, r.vertices, r.faces, r.fillers, r.flat,
                repeated, r.low[0] + 0.0, r.high[0] + 0.0, r.low[1] + 0.0, r.high[1] + 0.0,
                r.low[2] + 0.0, r.high[2] + 0.0, sky,
                r.materialsIgnored ? "; materials ignored (a scene has only its shades)" : "");
  return text;
}

std::string describeSteps(const SceneReport& r, const SceneOptions& options) {
  // A move is 100 scene units, 5 file units; a turn 1/256 of a full turn.
  const double move = 5 / options.scale;
  double widest = 0;
  for (size_t k = 0; k < 3; ++k)
    widest = std::max(widest, r.high[k] - r.low[k]);
  char text[300];
  std::snprintf(text, sizeof text,
                "steps: a move goes %.4g model units and a turn 1.41 degrees (256 make a full "
                "turn); the model is %.4g x %.4g x %.4g, %.4g moves across its widest",
                move, r.high[0] - r.low[0], r.high[1] - r.low[1], r.high[2] - r.low[2],
                widest / move);
  return text;
}

std::string describeStart(const SceneReport& r, const SceneOptions& options) {
  const char up = options.up == UpAxis::Y ? 'y' : 'z';
  char floor[160] = "";
  if (options.start.eyeHeightGiven)
    std::snprintf(floor, sizeof floor, ", %g above %s at %c %g", options.start.eyeHeight + 0.0,
                  r.floorFound ? "the face straight under (or over) it"
                               : "the model's lowest point",
                  up, r.floorLevel + 0.0);
  char turned[64] = "";
  // Whole turns drop out and the sign stays: 450 prints as 90, -90 as -90, and 720 leaves the
  // phrase out.
  const double heading = std::fmod(options.start.heading, 360.0);
  if (heading != 0)
    std::snprintf(turned, sizeof turned, " turned %g degrees to the right", heading);
  char text[400];
  std::snprintf(text, sizeof text,
                "start: the eye at (%g, %g, %g) of the model%s, looking along %s%s", r.eye[0] + 0.0,
                r.eye[1] + 0.0, r.eye[2] + 0.0, floor, options.up == UpAxis::Y ? "-z" : "+y",
                turned);
  return text;
}
