// SPDX-License-Identifier: GPL-2.0-or-later
// Where a native host plays a version given as --data: a folder as it
// stands, or a version zip whose files are laid over the show's own in a
// private temporary folder. The show opens its files by name in the current
// folder, so that folder is all it needs. The laid folder is removed when the
// process ends, also when SIGINT, SIGTERM or SIGHUP ends it.
#pragma once

#include <string>
#include <vector>

#include "platform/versions/version_archive.h"

// The folder to play data in: data itself when it is a folder holding all
// of the show's files (or none); a folder with some of them laid over the
// show's own in a private folder, its own files copied there; else data
// read as a version zip, laid over the show's own files (findOwnShowFolder:
// files the zip does not hold come from there). False with "DATA: reason".
bool playFolderOf(const std::string& data, const std::vector<std::string>& names,
                  std::string& folder, std::string& error);

// A new private folder in the system's temporary folder holding own's files
// of names with files laid over them; own may be "" (then only files). One
// laid folder at a time: an earlier one is removed. False with the reason.
bool layVersionFolder(const std::vector<VersionFile>& files, const std::string& own,
                      const std::vector<std::string>& names, std::string& folder,
                      std::string& error);

// A new private folder holding copies of the files of names that folder data
// holds and own's files for the rest. False with the reason (one of data's
// files the show would refuse, as a folder in a file's place, is refused).
bool layFolderVersion(const std::string& data, const std::string& own,
                      const std::vector<std::string>& names, std::string& folder,
                      std::string& error);

// Removes the laid folder now; exit and the signals above do it otherwise.
void removeVersionFolder();

// Removes the laid folders that processes killed outright left behind (each
// folder carries its process's id: "zebranium-version-PID-XXXXXX"), only
// this user's; laying a folder does it too.
void reclaimVersionFolders();
