#include "obj_scene.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "whole_file.h"

namespace {

constexpr size_t SCENE_MAX_COUNT = 32767; // both counts are signed 16-bit
// The show loads a scene at 20 times its file units, in floats: a file
// coordinate past this would load as infinity.
constexpr double COORDINATE_LIMIT = FLT_MAX / 20.0;

Point3 minus(const Point3& a, const Point3& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

Point3 cross(const Point3& a, const Point3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Twice the signed area of the triangle in the plane, positive counter-clockwise.
double area2(const std::array<double, 2>& a, const std::array<double, 2>& b,
             const std::array<double, 2>& c) {
  return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

bool insideTriangle(const std::array<double, 2>& p, const std::array<double, 2>& a,
                    const std::array<double, 2>& b, const std::array<double, 2>& c) {
  return area2(a, b, p) >= 0 && area2(b, c, p) >= 0 && area2(c, a, p) >= 0;
}

// Which way a triangle's drawn side looks in the show's axes, as the
// generator numbers it: 0 +x, 1 -x, 2 +y, 3 -y, 4 +z, 5 -z (the largest
// component decides); -1 for a triangle without area.
int faceFacing(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c) {
  const Point3 pa{a.x, a.y, a.z}, pb{b.x, b.y, b.z}, pc{c.x, c.y, c.z};
  const Point3 n = cross(minus(pb, pa), minus(pc, pa));
  // The show draws a face when (B - A) x (C - A) points away from the viewer:
  // the drawn side looks along its negative.
  const Point3 looks{-n[0], -n[1], -n[2]};
  size_t axis = 0;
  for (size_t k = 1; k < 3; ++k)
    if (std::fabs(looks[k]) > std::fabs(looks[axis]))
      axis = k;
  if (looks[axis] == 0)
    return -1;
  return static_cast<int>(axis) * 2 + (looks[axis] > 0 ? 0 : 1);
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

// Reads the model line by line: positions, faces turned into triangles and
// sorted by facing, the scene's vertices numbered in order of first use.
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

  bool finish(SceneMesh& mesh, std::string& error) {
    size_t longest = 0;
    size_t realFaces = 0;
    for (const size_t count : facingCounts_) {
      longest = std::max(longest, count);
      realFaces += count;
    }
    if (longest == 0) {
      error = "no faces to make a scene of";
      return false;
    }
    // Rounds of six, one face of each facing, a one-vertex filler where a
    // facing has run out; the fillers after the last real face are left off.
    size_t lastGroup = 0;
    for (size_t g = 0; g < 6; ++g)
      if (facingCounts_[g] == longest)
        lastGroup = g;
    const size_t faceCount = 6 * (longest - 1) + lastGroup + 1;
    if (used_.size() > SCENE_MAX_COUNT || faceCount > SCENE_MAX_COUNT) {
      char text[300];
      std::snprintf(text, sizeof text,
                    "%zu vertices and %zu faces (%zu of them fillers that keep the shades in "
                    "order); a scene file holds at most %zu of each",
                    used_.size(), faceCount, faceCount - realFaces, SCENE_MAX_COUNT);
      error = text;
      return false;
    }
    for (const MeshVertex& v : used_)
      mesh.vertices.push_back(v);
    for (size_t i = 0; i < longest; ++i)
      for (size_t g = 0; g < 6 && mesh.faces.size() < faceCount; ++g) {
        if (i < groups_[g].size()) {
          const auto& f = groups_[g][i];
          mesh.faces.push_back(
              {static_cast<int16_t>(f[0]), static_cast<int16_t>(f[1]), static_cast<int16_t>(f[2])});
        } else {
          mesh.faces.push_back({0, 0, 0});
          ++report_.fillers;
        }
      }
    report_.vertices = static_cast<int>(mesh.vertices.size());
    report_.faces = static_cast<int>(mesh.faces.size());
    for (size_t k = 0; k < 3; ++k) {
      report_.low[k] = report_.high[k] = 0;
      bool first = true;
      for (const MeshVertex& v : mesh.vertices) {
        const double c = k == 0 ? v.x : k == 1 ? v.y : v.z;
        report_.low[k] = first ? c : std::min(report_.low[k], c);
        report_.high[k] = first ? c : std::max(report_.high[k], c);
        first = false;
      }
    }
    return true;
  }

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
    value = static_cast<double>(static_cast<float>(parsed)) * options_.scale;
    if (std::fabs(value) > COORDINATE_LIMIT)
      return fail(error, "coordinate " + quoted(word) + " at scale " + numberText(options_.scale) +
                             " is past what the show's coordinates hold (" +
                             numberText(COORDINATE_LIMIT) + ")");
    return true;
  }

  bool readPosition(const std::vector<std::string_view>& words, std::string& error) {
    if (words.size() < 4)
      return fail(error, "a vertex needs three coordinates");
    double c[3];
    for (size_t k = 0; k < 3; ++k)
      if (!coordinate(words[k + 1], c[k], error))
        return false;
    // Into the show's axes: x right, y down, z away from the starting viewer.
    const Point3 p =
        options_.up == UpAxis::Y ? Point3{c[0], -c[1], -c[2]} : Point3{c[0], -c[2], c[1]};
    positions_.push_back(
        {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])});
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
    if (corners - 2 > SCENE_MAX_COUNT)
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
      int32_t& number = numberOf_[vertex];
      if (number < 0) {
        number = static_cast<int32_t>(used_.size());
        used_.push_back(positions_[vertex]);
      }
      polygon_.push_back(number);
      const MeshVertex& p = used_[static_cast<size_t>(number)];
      cornerPoints_.push_back({p.x, p.y, p.z});
    }
    for (const auto& t : triangulatePolygon(cornerPoints_)) {
      std::array<int, 3> face{polygon_[static_cast<size_t>(t[0])],
                              polygon_[static_cast<size_t>(t[1])],
                              polygon_[static_cast<size_t>(t[2])]};
      // OBJ fronts run counter-clockwise; the show draws clockwise ones.
      if (!options_.flipWinding)
        std::swap(face[1], face[2]);
      const int facing =
          faceFacing(used_[static_cast<size_t>(face[0])], used_[static_cast<size_t>(face[1])],
                     used_[static_cast<size_t>(face[2])]);
      if (facing < 0) {
        ++report_.flat;
        continue;
      }
      // Counted always, kept only while the scene can still fit its file.
      ++facingCounts_[static_cast<size_t>(facing)];
      if (++realFaces_ <= SCENE_MAX_COUNT)
        groups_[static_cast<size_t>(facing)].push_back(face);
    }
    return true;
  }

  const SceneOptions& options_;
  SceneReport& report_;
  size_t line_ = 0;
  std::vector<MeshVertex> positions_; // every position, in the show's axes, scaled
  std::vector<int32_t> numberOf_;     // position -> scene vertex, -1 until used
  std::vector<MeshVertex> used_;      // scene vertices in order of first use
  std::array<std::vector<std::array<int, 3>>, 6> groups_;
  std::array<size_t, 6> facingCounts_{};
  size_t realFaces_ = 0;
  std::vector<int> polygon_;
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
  ObjReader reader(options, report);
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!reader.read(text, error) || !reader.finish(mesh, error)) {
    error = path + ": " + error;
    mesh = {};
    return false;
  }
  return true;
}

std::string describeScene(const SceneReport& r) {
  char text[340];
  std::snprintf(text, sizeof text,
                "%d vertices, %d faces (%d fillers, %d without area left out), bounds x %g..%g "
                "y %g..%g z %g..%g%s",
                r.vertices, r.faces, r.fillers, r.flat, r.low[0], r.high[0], r.low[1], r.high[1],
                r.low[2], r.high[2],
                r.materialsIgnored ? "; materials ignored (a scene has only its shades)" : "");
  return text;
}
