// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/scene/obj_scene.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "tools/common/whole_file.h"
#include "tools/scene/scene_fit.h"
#include "tools/scene/scene_placement.h"

namespace {

// The show loads a scene at 20 times its file units, in floats: a file
// coordinate past this would load as infinity.
constexpr double COORDINATE_LIMIT = FLT_MAX / 20.0;

// Twice the signed area of the triangle in the plane, positive counter-clockwise.
double area2(const std::array<double, 2>& a, const std::array<double, 2>& b,
             const std::array<double, 2>& c) {
  return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

bool insideTriangle(const std::array<double, 2>& p, const std::array<double, 2>& a,
                    const std::array<double, 2>& b, const std::array<double, 2>& c) {
  return area2(a, b, p) >= 0 && area2(b, c, p) >= 0 && area2(c, a, p) >= 0;
}

// The words of one line, split at blanks.
std::vector<std::string_view> wordsOf(std::string_view line) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < line.size()) {
    const size_t start = line.find_first_not_of(" \t\r\v\f", at);
    if (start == std::string_view::npos)
      break;
    size_t end = line.find_first_of(" \t\r\v\f", start);
    if (end == std::string_view::npos)
      end = line.size();
    words.push_back(line.substr(start, end - start));
    at = end;
  }
  return words;
}

std::string quoted(std::string_view word) {
  std::string text(word.substr(0, 40));
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
      c = '?';
  return "\"" + text + (word.size() > 40 ? "...\"" : "\"");
}

std::string numberText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Files often given in a model's place, told by their first bytes.
struct Signature {
  const char* bytes;
  size_t size;
  const char* kind;
};
constexpr Signature SIGNATURES[] = {
    {"\x89PNG\r\n\x1a\n", 8, "a PNG picture"},
    {"\xff\xd8\xff", 3, "a JPEG picture"},
    {"GIF8", 4, "a GIF picture"},
    {"PK\x03\x04", 4, "a zip archive"},
    {"\x1f\x8b", 2, "a gzip-compressed file"},
    {"glTF", 4, "a binary glTF model"},
};

// "" for what may be the text of a model; else what the file seems to be.
std::string notAModel(const std::vector<uint8_t>& bytes) {
  for (const Signature& s : SIGNATURES)
    if (bytes.size() >= s.size && std::memcmp(bytes.data(), s.bytes, s.size) == 0)
      return s.kind;
  const size_t looked = std::min<size_t>(bytes.size(), 4096);
  if (std::find(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(looked), 0) !=
      bytes.begin() + static_cast<std::ptrdiff_t>(looked))
    return "binary data";
  return "";
}

// Reads the model line by line: positions in the model's own axes, faces
// cut into triangles wound as the show draws them, the vertices numbered in
// order of first use.
class ObjReader {
public:
  ObjReader(const SceneOptions& options, SceneReport& report)
      : options_(options), report_(report) {}

  bool read(std::string_view text, std::string& error) {
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string_view::npos)
        end = text.size();
      ++line_;
      if (!readLine(text.substr(at, end - at), error))
        return false;
      at = end + 1;
    }
    return true;
  }

  const std::vector<Point3>& positions() const { return used_; }
  const std::vector<Triangle>& triangles() const { return triangles_; }

private:
  bool fail(std::string& error, const std::string& why) const {
    error = "line " + std::to_string(line_) + ": " + why;
    return false;
  }

  bool readLine(std::string_view line, std::string& error) {
    const std::vector<std::string_view> words = wordsOf(line);
    if (words.empty() || words[0][0] == '#')
      return true;
    const std::string_view keyword = words[0];
    if (keyword == "v")
      return readPosition(words, error);
    if (keyword == "f")
      return readFace(words, error);
    // The scene has no materials: the files are not opened, the names not kept.
    if (keyword == "mtllib" || keyword == "usemtl")
      report_.materialsIgnored = true;
    // Texture coordinates, normals, groups, smoothing, lines and points shape
    // nothing the show draws.
    return true;
  }

  bool coordinate(std::string_view word, double& value, std::string& error) const {
    const std::string text(word);
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size())
      return fail(error, quoted(word) + " is not a number");
    if (!std::isfinite(parsed))
      return fail(error, "coordinate " + quoted(word) + " is not a finite number");
    // Positions are kept as floats, as the scene file keeps them.
    if (std::fabs(parsed) > FLT_MAX)
      return fail(error, "coordinate " + quoted(word) + " is past the range of a float");
    value = static_cast<double>(static_cast<float>(parsed));
    if (std::fabs(value * options_.scale) > COORDINATE_LIMIT)
      return fail(error, "coordinate " + quoted(word) + " at scale " + numberText(options_.scale) +
                             " is past what the show's coordinates hold (" +
                             numberText(COORDINATE_LIMIT) + "); give a smaller --scale");
    return true;
  }

  bool readPosition(const std::vector<std::string_view>& words, std::string& error) {
    if (words.size() < 4)
      return fail(error, "a vertex needs three coordinates");
    Point3 p{};
    for (size_t k = 0; k < 3; ++k)
      if (!coordinate(words[k + 1], p[k], error))
        return false;
    positions_.push_back(p);
    numberOf_.push_back(-1);
    return true;
  }

  // The vertex a corner names ("7", "7/2", "7//3", "-1/4/2"): counted from 1,
  // or back from the last vertex so far when negative.
  bool cornerVertex(std::string_view word, size_t& vertex, std::string& error) const {
    const std::string_view number = word.substr(0, word.find('/'));
    const bool negative = !number.empty() && number[0] == '-';
    const std::string_view digits =
        number.substr(!number.empty() && (number[0] == '-' || number[0] == '+') ? 1 : 0);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
      return fail(error, quoted(word) + " is not a vertex number");
    // Read no further than the count of vertices so far: no number however
    // long wraps round.
    const size_t known = positions_.size();
    const std::string_view significant =
        digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
    if (significant.empty())
      return fail(error, "a face names vertex 0; vertices count from 1");
    size_t value = 0;
    bool past = false;
    for (size_t i = 0; !past && i < significant.size(); ++i) {
      value = value * 10 + static_cast<size_t>(significant[i] - '0');
      past = value > known;
    }
    if (past) {
      const std::string shown = significant.size() > 40
                                    ? std::string(significant.substr(0, 40)) + "..."
                                    : std::string(significant);
      return fail(error, "a face names vertex " + std::string(negative ? "-" : "") + shown +
                             " of " + std::to_string(known));
    }
    vertex = negative ? known - value : value - 1;
    return true;
  }

  bool readFace(const std::vector<std::string_view>& words, std::string& error) {
    const size_t corners = words.size() - 1;
    if (corners < 3)
      return fail(error, "a face needs three corners, this one has " + std::to_string(corners));
    // A polygon of n corners is n - 2 triangles.
    if (corners - 2 > static_cast<size_t>(SCENE_MAX_COUNT))
      return fail(error, "a face of " + std::to_string(corners) + " corners makes " +
                             std::to_string(corners - 2) +
                             " triangles; a scene file holds at most " +
                             std::to_string(SCENE_MAX_COUNT) + " faces");
    polygon_.clear();
    cornerPoints_.clear();
    for (size_t k = 1; k < words.size(); ++k) {
      size_t vertex = 0;
      if (!cornerVertex(words[k], vertex, error))
        return false;
      int64_t& number = numberOf_[vertex];
      if (number < 0) {
        number = static_cast<int64_t>(used_.size());
        used_.push_back(positions_[vertex]);
      }
      polygon_.push_back(static_cast<uint32_t>(number));
      cornerPoints_.push_back(used_[static_cast<size_t>(number)]);
    }
    for (const auto& t : triangulatePolygon(cornerPoints_)) {
      Triangle face{polygon_[static_cast<size_t>(t[0])], polygon_[static_cast<size_t>(t[1])],
                    polygon_[static_cast<size_t>(t[2])]};
      // OBJ fronts run counter-clockwise; the show draws clockwise ones.
      if (!options_.flipWinding)
        std::swap(face[1], face[2]);
      triangles_.push_back(face);
    }
    return true;
  }

  const SceneOptions& options_;
  SceneReport& report_;
  size_t line_ = 0;
  std::vector<Point3> positions_; // every position, the model's axes, unscaled
  std::vector<int64_t> numberOf_; // position -> vertex, -1 until used
  std::vector<Point3> used_;      // vertices in order of first use
  std::vector<Triangle> triangles_;
  std::vector<uint32_t> polygon_;
  std::vector<Point3> cornerPoints_;
};

} // namespace

std::vector<std::array<int, 3>> triangulatePolygon(const std::vector<Point3>& corners) {
  const int n = static_cast<int>(corners.size());
  std::vector<std::array<int, 3>> out;
  if (n < 3)
    return out;
  if (n == 3) {
    out.push_back({0, 1, 2});
    return out;
  }
  // Newell's normal, then the plane of its two smaller axes.
  Point3 normal{0, 0, 0};
  for (int i = 0; i < n; ++i) {
    const Point3& p = corners[static_cast<size_t>(i)];
    const Point3& q = corners[static_cast<size_t>((i + 1) % n)];
    normal[0] += (p[1] - q[1]) * (p[2] + q[2]);
    normal[1] += (p[2] - q[2]) * (p[0] + q[0]);
    normal[2] += (p[0] - q[0]) * (p[1] + q[1]);
  }
  size_t drop = 0;
  for (size_t k = 1; k < 3; ++k)
    if (std::fabs(normal[k]) > std::fabs(normal[drop]))
      drop = k;
  const size_t u = (drop + 1) % 3, v = (drop + 2) % 3;
  // Seen from the side the normal points to, the polygon runs counter-clockwise.
  const double sign = normal[drop] >= 0 ? 1.0 : -1.0;
  std::vector<std::array<double, 2>> flat;
  flat.reserve(corners.size());
  for (const Point3& p : corners)
    flat.push_back({p[u], p[v] * sign});

  // The ring of corners still to cut, as links; head is its lowest corner.
  // An ear is a corner turning the polygon's way with no other corner in its
  // triangle. Cutting one changes only its neighbours' triangles, and frees
  // the corners whose triangle it alone lay in: each corner that is no ear
  // keeps the corner that blocks it, so that only those are looked at again.
  // The ear cut is always the first in the ring's order.
  const auto count = static_cast<size_t>(n);
  std::vector<int> prev(count), next(count), blocker(count, -1);
  std::vector<char> ear(count, 0);
  std::vector<std::vector<int>> blocks(count);
  for (int i = 0; i < n; ++i) {
    prev[static_cast<size_t>(i)] = (i + n - 1) % n;
    next[static_cast<size_t>(i)] = (i + 1) % n;
  }
  auto judge = [&](int b) {
    const auto bi = static_cast<size_t>(b);
    ear[bi] = 0;
    blocker[bi] = -1;
    const int a = prev[bi], c = next[bi];
    const auto& pa = flat[static_cast<size_t>(a)];
    const auto& pb = flat[bi];
    const auto& pc = flat[static_cast<size_t>(c)];
    if (area2(pa, pb, pc) <= 0)
      return; // a reflex or straight corner is no ear
    for (int other = next[static_cast<size_t>(c)]; other != a;
         other = next[static_cast<size_t>(other)]) {
      if (insideTriangle(flat[static_cast<size_t>(other)], pa, pb, pc)) {
        blocker[bi] = other;
        blocks[static_cast<size_t>(other)].push_back(b);
        return;
      }
    }
    ear[bi] = 1;
  };
  for (int i = 0; i < n; ++i)
    judge(i);
  int head = 0;
  size_t left = count;
  while (left > 3) {
    int b = head;
    size_t looked = 0;
    while (looked < left && !ear[static_cast<size_t>(b)]) {
      b = next[static_cast<size_t>(b)];
      ++looked;
    }
    if (looked == left) {
      // Self-intersecting or degenerate: give up on ears and fan the rest.
      for (int at = next[static_cast<size_t>(head)]; next[static_cast<size_t>(at)] != head;
           at = next[static_cast<size_t>(at)])
        out.push_back({head, at, next[static_cast<size_t>(at)]});
      return out;
    }
    const auto bi = static_cast<size_t>(b);
    const int a = prev[bi], c = next[bi];
    out.push_back({a, b, c});
    next[static_cast<size_t>(a)] = c;
    prev[static_cast<size_t>(c)] = a;
    if (head == b)
      head = c;
    --left;
    ear[bi] = 0;
    if (left == 3)
      break;
    judge(a);
    judge(c);
    std::vector<int> freed;
    freed.swap(blocks[bi]);
    for (const int w : freed)
      if (w != a && w != c && blocker[static_cast<size_t>(w)] == b)
        judge(w);
  }
  const int second = next[static_cast<size_t>(head)];
  out.push_back({head, second, next[static_cast<size_t>(second)]});
  return out;
}

bool sceneFromObj(const std::string& path, const SceneOptions& options, SceneMesh& mesh,
                  SceneReport& report, std::string& error) {
  mesh = {};
  report = {};
  if (!std::isfinite(options.scale) || !(options.scale > 0)) {
    error = "the scale must be a finite number above 0";
    return false;
  }
  std::vector<uint8_t> bytes;
  if (!readWholeFile(path, MODEL_FILE_LIMIT, bytes, error))
    return false;
  const std::string kind = notAModel(bytes);
  if (!kind.empty()) {
    error =
        path + ": " + kind + ", not the text of a Wavefront OBJ model; give the model's .obj file";
    return false;
  }
  ObjReader reader(options, report);
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!reader.read(text, error)) {
    error = path + ": " + error;
    return false;
  }
  bytes = {};

  Placement placement;
  if (!placeModel(reader.positions(), reader.triangles(), options, placement, error)) {
    error = path + ": " + error;
    return false;
  }
  std::vector<Triangle> triangles;
  triangles.reserve(reader.triangles().size());
  for (const Triangle& t : reader.triangles()) {
    if (faceFacing(placement.vertices[t[0]], placement.vertices[t[1]], placement.vertices[t[2]]) <
        0)
      ++report.flat;
    else
      triangles.push_back(t);
  }
  if (triangles.empty()) {
    error = path + ": no faces to make a scene of";
    return false;
  }
  report.sourceTriangles = static_cast<int>(std::min<size_t>(triangles.size(), INT32_MAX));
  report.upHint = upAxisHint(reader.positions(), triangles, options.up);
  report.eye = placement.eye;
  report.floorFound = placement.floorFound;
  report.floorLevel = placement.floorLevel;

  FitOutcome fit;
  std::vector<MeshVertex> vertices = std::move(placement.vertices);
  if (!fitScene(vertices, triangles, static_cast<size_t>(options.maxFaces), fit)) {
    char why[400];
    if (fit.leastFaces <= static_cast<size_t>(SCENE_MAX_COUNT))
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
  report.triangles = static_cast<int>(triangles.size());
  report.fillers = static_cast<int>(arrangeScene(vertices, triangles, mesh));
  report.vertices = static_cast<int>(mesh.vertices.size());
  report.faces = static_cast<int>(mesh.faces.size());
  for (size_t k = 0; k < 3; ++k) {
    report.low[k] = report.high[k] = 0;
    bool first = true;
    for (const MeshVertex& v : mesh.vertices) {
      const double c = k == 0 ? v.x : k == 1 ? v.y : v.z;
      report.low[k] = first ? c : std::min(report.low[k], c);
      report.high[k] = first ? c : std::max(report.high[k], c);
      first = false;
    }
  }
  return true;
}

std::string describeScene(const SceneReport& r) {
  char simplified[160] = "";
  if (r.simplified)
    std::snprintf(simplified, sizeof simplified,
                  " simplified to %d (its shape kept to %.2g%% of its size%s)", r.triangles,
                  r.simplifyError * 100,
                  r.clustered ? ", clustered: its pieces do not join up" : "");
  char text[600];
  std::snprintf(text, sizeof text,
                "%d triangles%s; %d vertices, %d faces (%d fillers, %d without area left out), "
                "bounds x %g..%g y %g..%g z %g..%g%s",
                r.sourceTriangles, simplified, r.vertices, r.faces, r.fillers, r.flat,
                r.low[0] + 0.0, r.high[0] + 0.0, r.low[1] + 0.0, r.high[1] + 0.0, r.low[2] + 0.0,
                r.high[2] + 0.0,
                r.materialsIgnored ? "; materials ignored (a scene has only its shades)" : "");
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
