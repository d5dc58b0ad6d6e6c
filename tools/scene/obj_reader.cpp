// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/scene/obj_reader.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "tools/scene/polygon_triangulation.h"

namespace {

// The show loads a scene at 20 times its file units, in floats: a file
// coordinate past this would load as infinity.
constexpr double COORDINATE_LIMIT = FLT_MAX / 20.0;

// Faces of four corners or more are each remembered by a fingerprint of
// their corners, so that one given again is not cut again (a triangle given
// again is left out with the other repeats, once the model is placed).
constexpr size_t FINGERPRINTED = 4;

// Two independent hashes of a face's corners in their turn, from its lowest
// vertex on: the same face from another corner is the same.
std::pair<uint64_t, uint64_t> fingerprint(const std::vector<uint32_t>& corners) {
  uint64_t a = 0x243F6A8885A308D3ull, b = corners.size();
  const size_t first =
      static_cast<size_t>(std::min_element(corners.begin(), corners.end()) - corners.begin());
  for (size_t k = 0; k < corners.size(); ++k) {
    const uint32_t c = corners[(first + k) % corners.size()];
    a = (a ^ c) * 0x100000001B3ull;
    uint64_t z = (b += 0x9E3779B97F4A7C15ull + c);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    b = z ^ (z >> 31);
  }
  return {a, b};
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

// Files often given in a model's place, told by their first bytes; a model
// of another format that assimp converts says so.
struct Signature {
  const char* bytes;
  size_t size;
  size_t at;
  const char* kind;
  bool model;
};
constexpr Signature SIGNATURES[] = {
    {"\x89PNG\r\n\x1a\n", 8, 0, "a PNG picture", false},
    {"\xff\xd8\xff", 3, 0, "a JPEG picture", false},
    {"GIF8", 4, 0, "a GIF picture", false},
    {"PK\x03\x04", 4, 0, "a zip archive", false},
    {"\x1f\x8b", 2, 0, "a gzip-compressed file", false},
    {"glTF", 4, 0, "a binary glTF model", true},
    {"Kaydara FBX Binary", 18, 0, "an FBX model", true},
    {"; FBX ", 6, 0, "an FBX model", true},
    {"BLENDER", 7, 0, "a Blender file", true},
    {"ply\n", 4, 0, "a PLY model", true},
    {"ply\r\n", 5, 0, "a PLY model", true},
    {"solid ", 6, 0, "an STL model", true},
};

bool holds(const std::vector<uint8_t>& bytes, std::string_view text, size_t within) {
  const auto end = bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), within));
  return std::search(bytes.begin(), end, text.begin(), text.end()) != end;
}

// Reads the model line by line: positions in the model's own axes, faces
// cut into triangles wound as the show draws them, the vertices numbered in
// order of first use.
class ObjReader {
public:
  ObjReader(double scale, bool flipWinding, uint64_t cuttingWork, ObjModel& model)
      : scale_(scale), flipWinding_(flipWinding), cuttingLeft_(cuttingWork), model_(model) {}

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
      model_.materialsIgnored = true;
    if (keyword == "newmtl")
      model_.definesMaterials = true;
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
    if (std::fabs(value * scale_) > COORDINATE_LIMIT)
      return fail(error, "coordinate " + quoted(word) + " at scale " + numberText(scale_) +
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
        number = static_cast<int64_t>(model_.positions.size());
        model_.positions.push_back(positions_[vertex]);
      }
      polygon_.push_back(static_cast<uint32_t>(number));
      cornerPoints_.push_back(model_.positions[static_cast<size_t>(number)]);
    }
    if (corners >= FINGERPRINTED && !faces_.insert(fingerprint(polygon_)).second) {
      // The same polygon again, from whichever corner: the same surface.
      model_.repeatedTriangles += corners - 2;
      return true;
    }
    const std::vector<std::array<int, 3>> cut = triangulatePolygon(cornerPoints_, &cuttingLeft_);
    if (cut.empty())
      return fail(error, "a face of " + std::to_string(corners) +
                             " corners that winds over itself too often to be cut into "
                             "triangles in time; cut it into smaller faces in a modelling "
                             "program");
    for (const auto& t : cut) {
      Triangle face{polygon_[static_cast<size_t>(t[0])], polygon_[static_cast<size_t>(t[1])],
                    polygon_[static_cast<size_t>(t[2])]};
      // OBJ fronts run counter-clockwise; the show draws clockwise ones.
      if (!flipWinding_)
        std::swap(face[1], face[2]);
      model_.triangles.push_back(face);
    }
    return true;
  }

  const double scale_;
  const bool flipWinding_;
  uint64_t cuttingLeft_;
  ObjModel& model_;
  size_t line_ = 0;
  struct FirstHalf {
    size_t operator()(const std::pair<uint64_t, uint64_t>& f) const {
      return static_cast<size_t>(f.first);
    }
  };
  std::unordered_set<std::pair<uint64_t, uint64_t>, FirstHalf> faces_; // fingerprints seen
  std::vector<Point3> positions_; // every position, the model's axes, unscaled
  std::vector<int64_t> numberOf_; // position -> vertex, -1 until used
  std::vector<uint32_t> polygon_;
  std::vector<Point3> cornerPoints_;
};

} // namespace

ModelFileKind modelFileKind(const std::vector<uint8_t>& bytes) {
  for (const Signature& sig : SIGNATURES)
    if (bytes.size() >= sig.at + sig.size &&
        std::memcmp(bytes.data() + sig.at, sig.bytes, sig.size) == 0)
      return {sig.kind, sig.model};
  // A 3DS file is one chunk 0x4D4D as long as the file.
  if (bytes.size() >= 6 && bytes[0] == 0x4D && bytes[1] == 0x4D) {
    const uint32_t length = uint32_t{bytes[2]} | uint32_t{bytes[3]} << 8 |
                            uint32_t{bytes[4]} << 16 | uint32_t{bytes[5]} << 24;
    if (length == bytes.size())
      return {"a 3DS model", true};
  }
  constexpr size_t LOOKED = 4096;
  if (holds(bytes, "<COLLADA", LOOKED))
    return {"a COLLADA model", true};
  if (!bytes.empty() && bytes[0] == '{' && holds(bytes, "\"asset\"", LOOKED))
    return {"a glTF model", true};
  const size_t looked = std::min<size_t>(bytes.size(), LOOKED);
  if (std::find(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(looked), 0) !=
      bytes.begin() + static_cast<std::ptrdiff_t>(looked))
    return {"binary data", false};
  return {};
}

ModelFileKind modelKindByName(const std::string& path) {
  struct Named {
    const char* extension;
    const char* kind;
  };
  static constexpr Named NAMED[] = {
      {".3ds", "a 3DS model"},         {".fbx", "an FBX model"},     {".gltf", "a glTF model"},
      {".glb", "a binary glTF model"}, {".stl", "an STL model"},     {".ply", "a PLY model"},
      {".dae", "a COLLADA model"},     {".blend", "a Blender file"}, {".lwo", "a LightWave model"},
      {".x", "a DirectX model"},       {".ase", "an ASE model"},     {".md2", "a Quake II model"},
  };
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return {};
  std::string extension = path.substr(dot);
  for (char& c : extension)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const Named& n : NAMED)
    if (extension == n.extension)
      return {n.kind, true};
  return {};
}

bool readObjModel(std::string_view text, double scale, bool flipWinding, ObjModel& model,
                  std::string& error, uint64_t cuttingWork) {
  model = {};
  ObjReader reader(scale, flipWinding, cuttingWork, model);
  return reader.read(text, error);
}
