// SPDX-License-Identifier: GPL-2.0-or-later
// What zebranium-pack puts in a version's zip: the show's files of a folder
// that differ from the show's own, each checked for its kind; and the zip
// itself, made in memory and read back as the players read it.
#pragma once

#include <string>
#include <vector>

#include "platform/versions/version_archive.h"

// One line of the tool's report: a file packed, or left out and why.
struct PackLine {
  std::string name;
  bool packed = false;
  std::string why;
};

struct VersionPack {
  std::vector<VersionFile> files; // what goes into the zip, in the show's order
  std::vector<PackLine> lines;    // every file of the folder and every show's name
  std::vector<std::string> warnings;
};

// The files of folder (names lists the show's files) that differ from those
// in own. False with the reason when the folder cannot be packed: it is no
// folder, is own itself, holds none of the show's files or none that differ,
// or one of its show's files is of another kind or cannot be read.
bool planVersionPack(const std::string& folder, const std::string& own,
                     const std::vector<std::string>& names, VersionPack& pack, std::string& error);

// The zip of files, checked by reading it back against names and the limits.
// False with the reason.
bool encodeVersionZip(const std::vector<VersionFile>& files, const std::vector<std::string>& names,
                      std::vector<uint8_t>& zip, std::string& error);
