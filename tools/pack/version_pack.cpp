// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/pack/version_pack.h"

#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "platform/files/os_calls.h"
#include "tools/common/show_file_kind.h"
#include "tools/common/whole_file.h"

namespace fs = std::filesystem;

namespace {

std::string namesInWords(const std::vector<std::string>& names) {
  std::string words;
  for (const std::string& name : names)
    words += (words.empty() ? "" : ", ") + name;
  return words;
}

// Compares the folders themselves, not their spelling, so a symbolic link or a relative path to
// the show's own folder is still recognised. A comparison that fails, as when a path does not
// exist, counts as different.
bool sameFolder(const std::string& a, const std::string& b) {
  std::error_code ec;
  return fs::equivalent(pathOf(a), pathOf(b), ec) && !ec;
}

// The folder's entries that are none of the show's files, by name.
std::vector<PackLine> otherEntries(const std::string& folder,
                                   const std::vector<std::string>& names) {
  std::vector<PackLine> lines;
  std::error_code ec;
  // With ec given, a folder that cannot be opened yields no entries rather than an exception, so
  // the list comes back empty.
  for (const fs::directory_entry& entry : fs::directory_iterator(pathOf(folder), ec)) {
    const std::string name = textOf(entry.path().filename());
    if (std::find(names.begin(), names.end(), name) != names.end())
      continue;
    std::error_code kind;
    const bool isFolder = entry.is_directory(kind);
    lines.push_back({name + (isFolder ? "/" : ""), false, "not one of the show's files"});
  }
  // Directory order is unspecified; sorting keeps the report the same from run to run.
  std::sort(lines.begin(), lines.end(),
            [](const PackLine& a, const PackLine& b) { return a.name < b.name; });
  return lines;
}

// Drops an archive without writing it, which is what each early return before a successful close
// needs.
struct ZipDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct SourceFree {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};

std::string zipFailure(zip_error_t* error) {
  return std::string("the zip cannot be made (") + zip_error_strerror(error) + ")";
}

} // namespace

// Sorts each name into left out or packed, and stops at the first file that cannot be read or is
// of the wrong kind. With three names, one missing, one identical and one changed, lines gets
// three entries and files one. On false, pack may be partly filled.
bool planVersionPack(const std::string& folder, const std::string& own,
                     const std::vector<std::string>& names, VersionPack& pack, std::string& error) {
  pack = VersionPack();
  std::error_code ec;
  if (!fs::is_directory(pathOf(folder), ec)) {
    error = folder + ": not a folder; give the folder of a version's files";
    return false;
  }
  if (sameFolder(folder, own)) {
    error = folder + ": this is the show's own folder; pack a copy in which some files are "
                     "changed (if ZEBRANIUM_DATA names it, unset it)";
    return false;
  }
  bool holdsAny = false;
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    // symlink_status does not follow links, so a dangling link counts as present and fails at the
    // read below instead of passing as a file left out.
    if (!fs::exists(fs::symlink_status(pathOf(path), ec))) {
      pack.lines.push_back({name, false, "not in the folder: the show's own plays"});
      continue;
    }
    holdsAny = true;
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path, VERSION_FILE_LIMIT, bytes, error))
      return false;
    std::string why;
    std::string warning;
    if (!checkShowFileKind(name, bytes, why, warning)) {
      error = path + ": " + why;
      return false;
    }
    std::vector<uint8_t> theirs;
    std::string ownError;
    // Failing to read the show's own copy is no error here: the version's file is then packed
    // without a comparison.
    const bool ownHasIt =
        !own.empty() && readWholeFile(own + "/" + name, VERSION_FILE_LIMIT, theirs, ownError);
    if (ownHasIt && theirs == bytes) {
      pack.lines.push_back({name, false, "the same as the show's own"});
      continue;
    }
    // Reached only for files that will be packed, so an identical file gives no warning.
    if (!warning.empty())
      pack.warnings.push_back(path + ": " + warning);
    pack.lines.push_back(
        {name, true, ownHasIt ? "differs from the show's own" : "the show's own has none"});
    pack.files.push_back({name, std::move(bytes)});
  }
  if (!holdsAny) {
    error = folder + ": holds none of the show's files (" + namesInWords(names) +
            "); a version is a folder of them, like the show's own";
    return false;
  }
  const std::vector<PackLine> others = otherEntries(folder, names);
  pack.lines.insert(pack.lines.end(), others.begin(), others.end());
  // Differs from the holdsAny case: files were found, but each matched the show's own.
  if (pack.files.empty()) {
    error = folder + ": every show's file in it is the same as the show's own (" + own +
            "); nothing to pack";
    return false;
  }
  return true;
}

// Builds the archive in memory, then reads it back into zip. A failure in the last check leaves
// zip filled, so callers must go by the return value.
bool encodeVersionZip(const std::vector<VersionFile>& files, const std::vector<std::string>& names,
                      std::vector<uint8_t>& zip, std::string& error) {
  zip.clear();
  zip_error_t failure;
  zip_error_init(&failure);
  std::unique_ptr<zip_source_t, SourceFree> target(
      zip_source_buffer_create(nullptr, 0, 0, &failure));
  if (!target) {
    error = zipFailure(&failure);
    zip_error_fini(&failure);
    return false;
  }
  // On success the archive takes over one reference to the source; on failure target still holds
  // it and frees it.
  std::unique_ptr<zip_t, ZipDiscard> archive(
      zip_open_from_source(target.get(), ZIP_TRUNCATE, &failure));
  if (!archive) {
    error = zipFailure(&failure);
    zip_error_fini(&failure);
    return false;
  }
  zip_error_fini(&failure);
  // Closing the archive would free the source; it is still to be read.
  zip_source_keep(target.get());
  for (const VersionFile& file : files) {
    // The last argument 0 leaves ownership of the bytes with files, which must stay unchanged
    // until zip_close has read them.
    zip_source_t* bytes = zip_source_buffer(archive.get(), file.bytes.data(), file.bytes.size(), 0);
    const zip_int64_t index =
        bytes ? zip_file_add(archive.get(), file.name.c_str(), bytes, ZIP_FL_ENC_UTF_8) : -1;
    // Only a successful add hands the source to the archive, so here it must be freed by hand;
    // freeing null does nothing.
    if (index < 0) {
      zip_source_free(bytes);
      error = "the zip cannot be made (" + std::string(zip_strerror(archive.get())) + ")";
      return false;
    }
    zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
  }
  // The entries are read and compressed here, not when added. A failed close leaves the archive
  // open, and its deleter then discards it.
  if (zip_close(archive.get()) != 0) {
    error = "the zip cannot be made (" + std::string(zip_strerror(archive.get())) + ")";
    return false;
  }
  // A successful close has already freed the archive, so the deleter must not run on it.
  archive.release(); // closed
  zip_stat_t stat;
  zip_stat_init(&stat);
  // The size field means something only when its valid bit is set, and the buffer below is sized
  // from it.
  if (zip_source_stat(target.get(), &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
      zip_source_open(target.get()) != 0) {
    error = "the zip made cannot be read back";
    return false;
  }
  zip.resize(static_cast<size_t>(stat.size));
  const zip_int64_t got = zip_source_read(target.get(), zip.data(), zip.size());
  zip_source_close(target.get());
  if (got < 0 || static_cast<size_t>(got) != zip.size()) {
    error = "the zip made cannot be read back";
    return false;
  }
  // What the players will make of it, limits and all.
  std::vector<VersionFile> back;
  std::string why;
  if (!readVersionZip(zip.data(), zip.size(), names, back, why)) {
    error = "the zip would be refused: " + why;
    return false;
  }
  return true;
}
