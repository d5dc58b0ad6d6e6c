// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/common/show_file_kind.h"

#include <algorithm>
#include <cstring>

#include "tools/common/scene_file.h"

namespace {

constexpr size_t PCX_HEADER_BYTES = 128;
constexpr size_t PCX_PALETTE_BYTES = 769; // the 0x0C mark and 256 colours
constexpr uint8_t PCX_MAKER = 0x0A;
constexpr uint8_t PCX_PALETTE_MARK = 0x0C;
constexpr size_t S3M_MARK_AT = 44;
constexpr uint8_t COMMAND_MARK = 'q';
constexpr int MARKS_THAT_END_THE_SCENE = 3;

bool startsWith(const std::vector<uint8_t>& bytes, size_t at, const char* text) {
  const size_t length = std::strlen(text);
  // The length is compared first, so a file too short to hold the text is simply no match.
  return bytes.size() >= at + length && std::memcmp(bytes.data() + at, text, length) == 0;
}

bool isPcx(const std::vector<uint8_t>& bytes) {
  // Asking for the whole header here is what lets isTitlePicture read bytes 3 and 65 without a
  // test of its own.
  return bytes.size() >= PCX_HEADER_BYTES && bytes[0] == PCX_MAKER && bytes[2] == 1;
}

// A 256-colour PCX as the show reads it: 8 bits in one plane, the palette at
// the end behind its mark.
bool isTitlePicture(const std::vector<uint8_t>& bytes) {
  // The size test must precede the marker's: it keeps the index from wrapping and the marker
  // behind the header.
  return isPcx(bytes) && bytes[3] == 8 && bytes[65] == 1 &&
         bytes.size() >= PCX_HEADER_BYTES + PCX_PALETTE_BYTES &&
         bytes[bytes.size() - PCX_PALETTE_BYTES] == PCX_PALETTE_MARK;
}

bool isS3m(const std::vector<uint8_t>& bytes) {
  return startsWith(bytes, S3M_MARK_AT, "SCRM");
}

// Text lines of a Wavefront model: "v", "vn", "f", "o", "g", "#" or mtllib.
bool isObjText(const std::vector<uint8_t>& bytes) {
  const size_t look = std::min<size_t>(bytes.size(), 4096);
  if (look == 0)
    return false;
  for (size_t i = 0; i < look; ++i) {
    const uint8_t c = bytes[i];
    // Control characters other than line ends and tabs mean binary data. Bytes from 0x80 up pass,
    // so names or remarks in UTF-8 do not rule a model out.
    if (c == 0 || (c < 0x20 && c != '\n' && c != '\r' && c != '\t'))
      return false;
  }
  // Only the start of the file is compared, not each line.
  for (const char* opening : {"v ", "vn ", "vt ", "f ", "o ", "g ", "#", "mtllib "}) {
    if (startsWith(bytes, 0, opening))
      return true;
  }
  return false;
}

bool isScene(const std::vector<uint8_t>& bytes) {
  SceneMesh mesh;
  // Decodes the whole file into a mesh that is then dropped. Faces are required because very
  // little makes a valid empty scene: four zero bytes decode as no vertices and no faces.
  return decodeScene(bytes, mesh) && !mesh.faces.empty();
}

std::string withKind(const std::string& what, const std::vector<uint8_t>& bytes) {
  const std::string kind = describeFileKind(bytes);
  // Gives, for example, "not a scene file: it looks like a PNG picture", or what alone when the
  // kind is unknown.
  return kind.empty() ? what : what + ": it looks like " + kind;
}

} // namespace

std::string describeFileKind(const std::vector<uint8_t>& bytes) {
  if (bytes.empty())
    return "an empty file";
  if (startsWith(bytes, 0, "\x89PNG\r\n\x1a\n"))
    return "a PNG picture";
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
    return "a JPEG picture";
  // Matches both GIF87a and GIF89a.
  if (startsWith(bytes, 0, "GIF8"))
    return "a GIF picture";
  if (startsWith(bytes, 0, "PK\x03\x04"))
    return "a zip file";
  // Must come before isPcx, which is true of title pictures too.
  if (isTitlePicture(bytes))
    return "a title picture (PCX)";
  if (isPcx(bytes))
    return "a PCX picture not of 256 colours";
  if (isS3m(bytes))
    return "a Scream Tracker 3 module";
  // The first mark lies deep in the file, so anything under 1084 bytes cannot match it.
  if (startsWith(bytes, 1080, "M.K.") || startsWith(bytes, 0, "Extended Module: ") ||
      startsWith(bytes, 0, "IMPM"))
    return "a tracker module of another kind";
  if (isObjText(bytes))
    return "an OBJ model";
  return "";
}

bool checkShowFileKind(const std::string& name, const std::vector<uint8_t>& bytes, std::string& why,
                       std::string& warning) {
  // Cleared on entry, so text left from an earlier file cannot be taken for this one's.
  why.clear();
  warning.clear();
  if (name.starts_with("title") && name.ends_with(".dat")) {
    if (!isTitlePicture(bytes)) {
      why = withKind("not a title picture (a 256-colour PCX)", bytes) +
            "; make one with zebranium-picture";
      return false;
    }
    return true;
  }
  if (name.ends_with(".bi2")) {
    if (!isScene(bytes)) {
      why = withKind("not a scene file", bytes) + "; make one with zebranium-scene";
      return false;
    }
    return true;
  }
  if (name.ends_with(".s3m")) {
    if (!isS3m(bytes)) {
      why = withKind("not a Scream Tracker 3 module", bytes) +
            "; the show plays only that kind (convert it with a tracker)";
      return false;
    }
    return true;
  }
  if (name == "keys.dat") {
    // A command stream is any bytes, but pictures, models and archives are
    // not flights.
    const std::string kind = describeFileKind(bytes);
    // An empty stream is refused here as well, since describeFileKind calls it "an empty file".
    if (!kind.empty()) {
      why = "not a flight (it looks like " + kind + "); record one with zebranium-fly";
      return false;
    }
    // Counts the mark's byte wherever it stands in the stream. Too few marks only warn and the
    // file is still accepted: two give "holds 2 of the three marks".
    const auto marks = std::count(bytes.begin(), bytes.end(), COMMAND_MARK);
    if (marks < MARKS_THAT_END_THE_SCENE)
      warning = "holds " + std::to_string(marks) +
                " of the three marks (\"q\"); the scene will not end by itself";
    return true;
  }
  // A name that matches none of the patterns above passes unchecked.
  return true;
}
