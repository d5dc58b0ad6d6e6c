// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/versions/version_archive.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "platform/files/printable_name.h"
#include "platform/pc/pc.h"

namespace {

// The type bits of a Unix mode in an entry's external attributes.
constexpr uint32_t UNIX_TYPE_MASK = 0170000;
constexpr uint32_t UNIX_SYMLINK = 0120000;
constexpr uint32_t UNIX_REGULAR = 0100000;
constexpr uint32_t UNIX_FOLDER = 0040000;

// Expanded a piece at a time, so that a file lying about its size is caught
// within one piece of the point where it passes it.
constexpr size_t READ_PIECE = size_t{64} << 10;

// Discarding rather than closing fits an archive opened read-only: there are no changes to write
// back, and so no failing write to report from a destructor.
struct ZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipCloser>;
using ZipEntry = std::unique_ptr<zip_file_t, EntryCloser>;

// The shift rounds down, so the text is exact only for whole mebibytes, as the limits are: 16 <<
// 20 gives "16 MiB", while one and a half would read "1 MiB".
std::string mebibytes(size_t bytes) {
  return std::to_string(bytes >> 20) + " MiB";
}

// As a message shows a name from the zip: never raw bytes to a terminal.
std::string quoted(const std::string& name) {
  std::string text = "'";
  text += printableName(name);
  text += "'";
  return text;
}

// The separator goes before each name once there is text, so {"A", "B"} gives "A, B" and an empty
// list gives an empty string.
std::string namesInWords(const std::vector<std::string>& names) {
  std::string words;
  for (const std::string& name : names)
    words += (words.empty() ? "" : ", ") + name;
  return words;
}

// One entry's place: the folder it lies in ("" at the top), the name in it,
// and whether it is a folder itself.
struct EntryPlace {
  std::string folder;
  std::string leaf;
  bool isFolder = false;
};

// Splits at both kinds of slash and keeps empty parts, which placeOf relies on: "a//b" gives "a",
// "", "b", and "a/" gives "a", "". The loop runs while from equals the size too, so that a
// trailing slash yields its empty last part.
std::vector<std::string> pathParts(const std::string& path) {
  std::vector<std::string> parts;
  size_t from = 0;
  while (from <= path.size()) {
    const size_t slash = path.find_first_of("/\\", from);
    parts.push_back(
        path.substr(from, slash == std::string::npos ? std::string::npos : slash - from));
    if (slash == std::string::npos)
      break;
    from = slash + 1;
  }
  return parts;
}

// Where an entry lies, or false with why its path is refused.
bool placeOf(const std::string& name, EntryPlace& place, std::string& error) {
  const std::string entry = "entry " + quoted(name);
  if (name.empty()) {
    error = "an entry has no name";
    return false;
  }
  // A drive letter counts as absolute even without a slash after it, so "C:X" is refused like
  // "C:/X".
  const bool drive = name.size() >= 2 && name[1] == ':' &&
                     ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  if (name[0] == '/' || name[0] == '\\' || drive) {
    error = entry + " is an absolute path; a version holds its files by name only";
    return false;
  }
  std::vector<std::string> parts = pathParts(name);
  // This comes before the backslash test, and pathParts splits at backslashes as well, so "..\X"
  // is reported as leaving its folder and not merely as oddly written.
  if (std::find(parts.begin(), parts.end(), "..") != parts.end()) {
    error = entry + " leaves its folder (\"..\"); a version holds its files by name only";
    return false;
  }
  if (name.find('\\') != std::string::npos) {
    error = entry + " is written with backslashes; a zip's paths use \"/\"";
    return false;
  }
  place.isFolder = name.back() == '/';
  // A folder's trailing slash left an empty last part. Unless it is dropped, the loop below would
  // refuse every folder entry as having an empty part.
  if (place.isFolder)
    parts.pop_back();
  for (const std::string& part : parts) {
    if (part.empty() || part == ".") {
      error = entry + " is not a plain path (an empty or \".\" part)";
      return false;
    }
  }
  // A folder may have one part and a file two: "V/" and "V/A" pass, "V/W/" and "V/W/A" do not. At
  // least one part is left here, so parts[0] and parts.back() exist.
  if (parts.size() > (place.isFolder ? 1u : 2u)) {
    error = entry + " lies more than one folder deep; a version's files lie at the zip's top or "
                    "in one folder";
    return false;
  }
  if (place.isFolder) {
    place.folder = parts[0];
  } else {
    place.folder = parts.size() == 2 ? parts[0] : "";
    place.leaf = parts.back();
  }
  return true;
}

// The message is copied into a string before zip_error_fini, because the text zip_error_strerror
// returns may belong to the error object.
std::string zipErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

// Kept apart from the messages about damage, so that a host short of memory does not blame the
// zip; opening and expanding both use it.
constexpr const char* NO_MEMORY = "not enough memory to read it";

// Why libzip would not open the bytes as a zip.
std::string openFailure(int code) {
  switch (code) {
  case ZIP_ER_MEMORY:
    return NO_MEMORY;
  case ZIP_ER_NOZIP:
    return "not a zip file";
  case ZIP_ER_INCONS:
    return "a damaged zip file (its directory and its entries disagree)";
  // Repeated names are refused at opening; checkEntries does not compare the entries' names with
  // one another.
  case ZIP_ER_EXISTS:
    return "two entries have the same name; a version holds each file once";
  case ZIP_ER_MULTIDISK:
    return "one part of a zip split over several files; join it into one zip";
  default:
    return "not a zip file that can be read (" + zipErrorText(code) + ")";
  }
}

// What an entry holds, checked before anything of it is expanded.
struct EntryCheck {
  // The position in the archive, by which expandEntry opens the very entry that was checked rather
  // than looking its name up again.
  zip_uint64_t index = 0;
  std::string name;    // as the zip holds it
  std::string leaf;    // the show's name
  size_t declared = 0; // its expanded size, as the zip says
};

// Judges an entry by its directory data alone: type, encryption, compression and declared size.
// The caller has already made sure that stat.name is not null and that placeOf accepted the path.
bool checkEntryKind(zip_t* archive, zip_uint64_t index, const zip_stat_t& stat,
                    const EntryPlace& place, std::string& error) {
  const std::string entry = "entry " + quoted(stat.name);
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  // The attributes hold a Unix mode only when the entry was made on a Unix system. For other
  // systems, or when the attributes cannot be had, the type tests are skipped and the path alone
  // tells files from folders.
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0 &&
      system == ZIP_OPSYS_UNIX) {
    // The mode sits in the upper 16 bits: for an ordinary file with mode 0100644 the shift and
    // mask leave 0100000, UNIX_REGULAR. Zero means that no type was recorded, which the tests
    // below let pass.
    const uint32_t type = (attributes >> 16) & UNIX_TYPE_MASK;
    if (type == UNIX_SYMLINK) {
      error = entry + " is a symbolic link; a version holds plain files only";
      return false;
    }
    if (type != 0 && type != UNIX_REGULAR && type != UNIX_FOLDER) {
      error = entry + " is no plain file; a version holds plain files only";
      return false;
    }
    // A recorded type must agree with the path: a folder's mode needs the trailing slash, and a
    // name with that slash needs a folder's mode.
    if ((type == UNIX_FOLDER) != place.isFolder && type != 0) {
      error = entry + " is no plain file; a version holds plain files only";
      return false;
    }
  }
  // The valid bits tell which fields libzip filled in; a field is looked at only when its bit is
  // set.
  if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) {
    error = entry + " is encrypted; pack the version without a password";
    return false;
  }
  if ((stat.valid & ZIP_STAT_COMP_METHOD) && stat.comp_method != ZIP_CM_STORE &&
      stat.comp_method != ZIP_CM_DEFLATE) {
    error = entry + " is compressed otherwise than by deflate, which every host reads; pack it "
                    "with zebranium-pack";
    return false;
  }
  if (!(stat.valid & ZIP_STAT_SIZE)) {
    error = entry + " does not say its size";
    return false;
  }
  // The size is still 64 bits wide here. Once it is within the limit, the casts to size_t in
  // checkEntries lose nothing, even where size_t has 32 bits.
  if (stat.size > VERSION_FILE_LIMIT) {
    error = entry + " expands to " + std::to_string(stat.size) + " bytes; a file of a version " +
            "may be at most " + mebibytes(VERSION_FILE_LIMIT);
    return false;
  }
  return true;
}

// Every entry's path, kind and size, before anything is expanded.
bool checkEntries(zip_t* archive, const std::vector<std::string>& names,
                  std::vector<EntryCheck>& checks, std::string& error) {
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0 || static_cast<zip_uint64_t>(count) > VERSION_ENTRY_LIMIT) {
    error = "too many entries (" + std::to_string(count) + "); a version zip holds at most " +
            std::to_string(VERSION_ENTRY_LIMIT);
    return false;
  }
  bool placed = false;
  std::string shared;      // the folder every entry lies in
  std::string sharedEntry; // the entry that set it
  size_t expanded = 0;
  for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(count); ++index) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    // ZIP_FL_ENC_RAW gives the name's bytes as the zip stores them, without libzip's guess at an
    // encoding, so the path checks and the comparison with names work on the stored bytes.
    if (zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &stat) != 0 || !stat.name) {
      error =
          "entry " + std::to_string(index + 1) + " cannot be read (" + zip_strerror(archive) + ")";
      return false;
    }
    EntryPlace place;
    if (!placeOf(stat.name, place, error) || !checkEntryKind(archive, index, stat, place, error))
      return false;
    // A flag of its own is needed because an empty shared folder is a real value, the zip's top.
    // Folder entries count too: after "V/", a file "A" at the top is refused, while "V/A" is
    // accepted.
    if (!placed) {
      placed = true;
      shared = place.folder;
      sharedEntry = stat.name;
    } else if (place.folder != shared) {
      error = "entries " + quoted(sharedEntry) + " and " + quoted(stat.name) +
              " lie in different folders; a version's files lie at the zip's top or in one folder";
      return false;
    }
    if (place.isFolder)
      continue;
    // The comparison is exact, upper and lower case included, and uses the name without its
    // folder.
    if (std::find(names.begin(), names.end(), place.leaf) == names.end()) {
      error = "entry " + quoted(stat.name) + " is none of the show's files (" +
              namesInWords(names) + ")";
      return false;
    }
    // The sum cannot overflow: it is at most 64 MiB before an entry adds at most 16 MiB, and the
    // next test stops it there. Four files of 16 MiB just fit; one byte more is refused.
    expanded += static_cast<size_t>(stat.size);
    if (expanded > VERSION_EXPANDED_LIMIT) {
      error = "its files expand to more than " + mebibytes(VERSION_EXPANDED_LIMIT) +
              ", the most a version zip may hold";
      return false;
    }
    // Appending keeps the zip's own order, which readVersionZip passes on to its result.
    checks.push_back({index, stat.name, place.leaf, static_cast<size_t>(stat.size)});
  }
  // Reached by a zip without entries and by one that holds nothing but a folder.
  if (checks.empty()) {
    error = "holds none of the show's files (" + namesInWords(names) + ")";
    return false;
  }
  return true;
}

// One entry expanded, never past the size it declares.
bool expandEntry(zip_t* archive, const EntryCheck& check, std::vector<uint8_t>& bytes,
                 std::string& error) {
  const std::string entry = "entry " + quoted(check.name);
  // With no flags libzip hands out the expanded data. When opening fails there is no file handle
  // to ask, so the error is read from the archive.
  ZipEntry file(zip_fopen_index(archive, check.index, 0));
  if (!file) {
    error = zip_error_code_zip(zip_get_error(archive)) == ZIP_ER_MEMORY
                ? entry + ": " + NO_MEMORY
                : entry + " cannot be opened (" + zip_strerror(archive) + ")";
    return false;
  }
  // Memory that runs out while it expands is no damage of the zip's.
  const auto damaged = [&]() {
    // Once the entry is open its errors are kept with the file handle, not the archive, so this
    // has to run while file is still held.
    return zip_error_code_zip(zip_file_get_error(file.get())) == ZIP_ER_MEMORY
               ? entry + ": " + NO_MEMORY
               : entry + " is damaged (" + zip_file_strerror(file.get()) + ")";
  };
  // The declared size is at most VERSION_FILE_LIMIT by now, which bounds this allocation. An empty
  // file skips the loop and goes straight to the probe for the end.
  bytes.assign(check.declared, 0);
  size_t got = 0;
  while (got < check.declared) {
    // Never asks for more than the room left in bytes: 100000 declared bytes are requested as
    // 65536 and then 34464. A shorter read is fine, since got advances by what really came.
    const size_t piece = std::min(READ_PIECE, check.declared - got);
    const zip_int64_t read = zip_fread(file.get(), bytes.data() + got, piece);
    if (read < 0) {
      error = damaged();
      return false;
    }
    // Zero means the data ended early. Without this test got would stop growing and the loop would
    // never finish.
    if (read == 0) {
      error = entry + " holds fewer bytes than it declares";
      return false;
    }
    got += static_cast<size_t>(read);
  }
  // One byte more must find the end, where libzip also checks the CRC.
  uint8_t more = 0;
  const zip_int64_t past = zip_fread(file.get(), &more, 1);
  if (past > 0) {
    error = entry + " expands past the " + std::to_string(check.declared) +
            " bytes it declares; refused as a zip bomb";
    return false;
  }
  if (past < 0) {
    error = damaged();
    return false;
  }
  return true;
}

} // namespace

// Built from the same constants the checks use, so the wording follows when a limit changes.
std::string versionLimitsText() {
  return "a version zip may be at most " + mebibytes(VERSION_ZIP_LIMIT) + " and hold at most " +
         std::to_string(VERSION_ENTRY_LIMIT) + " entries, each file at most " +
         mebibytes(VERSION_FILE_LIMIT) + " and all together at most " +
         mebibytes(VERSION_EXPANDED_LIMIT) + " expanded";
}

// Works in two passes, first checking all entries and then expanding them, and gives all files or
// none: files is emptied at the start and filled only after the last entry has expanded.
bool readVersionZip(const uint8_t* data, size_t size, const std::vector<std::string>& names,
                    std::vector<VersionFile>& files, std::string& error) {
  files.clear();
  if (size == 0) {
    error = "not a zip file (it is empty)";
    return false;
  }
  if (size > VERSION_ZIP_LIMIT) {
    error = "too big (" + std::to_string(size) + " bytes); a version zip may be at most " +
            mebibytes(VERSION_ZIP_LIMIT);
    return false;
  }
  zip_error_t failure;
  zip_error_init(&failure);
  // libzip takes a zip for none, or leaves its error unset, when an
  // allocation fails in its reading: the allocation's errno tells.
  errno = 0;
  // The 0 tells libzip not to free data, which it reads in place. The caller's bytes must
  // therefore stay valid until the archive is discarded on return.
  zip_source_t* source = zip_source_buffer_create(data, size, 0, &failure);
  if (!source) {
    const int code = zip_error_code_zip(&failure);
    error = code == ZIP_ER_MEMORY || code == ZIP_ER_OK || errno == ENOMEM
                ? std::string(NO_MEMORY)
                : "cannot be read (" + std::string(zip_error_strerror(&failure)) + ")";
    zip_error_fini(&failure);
    return false;
  }
  // On success the archive takes over the source and frees it when discarded; on failure the
  // source still belongs to this function, hence the zip_source_free below. ZIP_CHECKCONS makes
  // libzip compare the directory with the entries' own headers.
  ZipArchive archive(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &failure));
  if (!archive) {
    zip_source_free(source);
    error = errno == ENOMEM ? NO_MEMORY : openFailure(zip_error_code_zip(&failure));
    zip_error_fini(&failure);
    return false;
  }
  zip_error_fini(&failure);
  std::vector<EntryCheck> checks;
  if (!checkEntries(archive.get(), names, checks, error))
    return false;
  // Collected in a local list, so that a failure at a later entry does not leave the earlier files
  // with the caller.
  std::vector<VersionFile> expanded;
  for (const EntryCheck& check : checks) {
    VersionFile file;
    file.name = check.leaf;
    if (!expandEntry(archive.get(), check, file.bytes, error))
      return false;
    expanded.push_back(std::move(file));
  }
  files = std::move(expanded);
  return true;
}

bool readVersionZipFile(const std::string& path, const std::vector<std::string>& names,
                        std::vector<VersionFile>& files, std::string& error) {
  // Cleared here as well, because the early returns below never reach readVersionZip.
  files.clear();
  const char* reason = nullptr;
  std::FILE* file = fileOpenRead(path.c_str(), reason);
  if (!file) {
    error = path + ": " + reason;
    return false;
  }
  // Stays -1 when seeking fails, as ftell also returns on error; both cases end in "cannot be
  // read" below.
  long size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0)
    size = std::ftell(file);
  // The same limit as in readVersionZip, tested here first so that an oversized file is refused
  // before memory is set aside for it.
  if (size >= 0 && static_cast<unsigned long>(size) > VERSION_ZIP_LIMIT) {
    std::fclose(file);
    error = path + ": too big (" + std::to_string(size) + " bytes); a version zip may be at most " +
            mebibytes(VERSION_ZIP_LIMIT);
    return false;
  }
  std::vector<uint8_t> bytes(size > 0 ? static_cast<size_t>(size) : 0);
  // The position is at the end after measuring, so it must go back to the start. A short read
  // counts as failure. An empty file passes, zero bytes being all it has, and readVersionZip then
  // refuses it as empty.
  const bool read = size >= 0 && std::fseek(file, 0, SEEK_SET) == 0 &&
                    std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Closed before the result is looked at, so that success and failure both release the file.
  std::fclose(file);
  if (!read) {
    error = path + ": cannot be read";
    return false;
  }
  const size_t got = bytes.size();
  // The reason comes back without a file name, so the path is put in front here; bytes outlives
  // the call, as the borrowed buffer requires.
  if (!readVersionZip(bytes.data(), got, names, files, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}
