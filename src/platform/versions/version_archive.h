// SPDX-License-Identifier: GPL-2.0-or-later
// A version of the show as one zip file: its files that differ from the
// show's own, each under the name the show opens it by, at the zip's top or
// in one folder that all its entries share. A zip is read whole from its
// bytes, so that every host reads it alike (the page from a dropped file);
// whatever would leave that shape, or outgrow the limits below, is refused
// with the reason before any file of it is used, and a file that expands
// past what it declares is refused while it expands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The limits a version zip is held to. The show's own ten files come to half
// a megabyte; the largest file a tool writes for it is a command stream of
// 16 MiB.
constexpr size_t VERSION_ZIP_LIMIT = size_t{16} << 20;      // the zip itself
constexpr size_t VERSION_FILE_LIMIT = size_t{16} << 20;     // one file, expanded
constexpr size_t VERSION_EXPANDED_LIMIT = size_t{64} << 20; // all its files, expanded
constexpr size_t VERSION_ENTRY_LIMIT = 32;                  // entries, folders included

// The limits in words, for a page or a manual to say.
std::string versionLimitsText();

struct VersionFile {
  std::string name; // one of the show's names, as the show opens it
  std::vector<uint8_t> bytes;
};

// The files of the zip held in data, in the zip's order; names lists the
// show's files (the only names a version may hold). False with the reason
// (without a file name: the caller names the zip) when the bytes are refused.
bool readVersionZip(const uint8_t* data, size_t size, const std::vector<std::string>& names,
                    std::vector<VersionFile>& files, std::string& error);

// The same for the zip file at path, opened as the show opens its files (a
// regular file only). False with "PATH: reason".
bool readVersionZipFile(const std::string& path, const std::vector<std::string>& names,
                        std::vector<VersionFile>& files, std::string& error);
