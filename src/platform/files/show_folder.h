// SPDX-License-Identifier: GPL-2.0-or-later
// Where a native host reads the show's files from, wherever it is started:
// the current folder when it holds any of them (a version of the show, whose
// missing files the show reports itself); else ZEBRANIUM_DATA; else the
// installed data folder, found from the program's own file (share/games/
// zebranium beside games/); else the build's data folder beside its bin/.
// When none holds them the show runs in the current folder, and fails there
// as it always did.
#pragma once

#include <string>
#include <vector>

struct ShowPlaces {
  std::string current;    // the current folder
  std::string setting;    // ZEBRANIUM_DATA ("" when unset or empty)
  std::string executable; // the running program's own file ("" when unknown)
};

// The data folder of an installed program, relative to the folder it runs
// from (as installed: games/ and share/games/zebranium/).
const char* installedShowFolder();

// Whether folder holds any of the named files (of any kind: a folder or a
// FIFO in a file's place still makes it a version of the show).
bool holdsShowFiles(const std::string& folder, const std::vector<std::string>& names);

// The folder the files are read from; "" when none holds them.
std::string findShowFolder(const std::vector<std::string>& names, const ShowPlaces& places);

// The show's own files, which a version is laid over or told apart from: the
// places of findShowFolder after the current folder (which may be the version
// itself).
std::string findOwnShowFolder(const std::vector<std::string>& names, const ShowPlaces& places);

// This process's places: its current folder, ZEBRANIUM_DATA and its own file.
ShowPlaces processShowPlaces();

// Finds the folder and makes it the current one. False with the reason when
// a folder was found but cannot be entered; the current folder then stays.
bool enterShowFolder(const std::vector<std::string>& names, std::string& error);
