// SPDX-License-Identifier: GPL-2.0-or-later
// A settings file of "key = value" lines, read and written back as the user
// left it: comments, blank lines, keys it does not know and lines it cannot
// read stay where they are; a changed value replaces its own line's, a new
// key goes at the end.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct SettingsLine {
  std::string text;  // the line as it stands, without its newline
  std::string key;   // "" for a comment, a blank or a damaged line
  std::string value; // trimmed
};

struct SettingsFile {
  std::vector<SettingsLine> lines;
};

// A line the reader could not take: its number (from 1) and why.
struct SettingsProblem {
  int line = 0;
  std::string message;
};

// A file past this size is no settings file of ours.
constexpr size_t SETTINGS_FILE_LIMIT = 64 * 1024;

// The lines of text: "#" starts a comment line; anything else needs a key
// before an "=". Damaged lines are kept as they stand and reported.
SettingsFile parseSettings(const std::string& text, std::vector<SettingsProblem>& problems);

// The value of the last line with key, or null.
const std::string* settingValue(const SettingsFile& file, const std::string& key);
// Sets key's value: in its last line, else in a new line at the end.
void setSetting(SettingsFile& file, const std::string& key, const std::string& value);
// The text to write, every line ended by a newline.
std::string formatSettings(const SettingsFile& file);

// Reads path whole. True with "" when there is no such file; false with
// "PATH: reason" when it cannot be read, is no regular file, is larger than
// SETTINGS_FILE_LIMIT or holds a NUL byte.
bool readSettingsText(const std::string& path, std::string& text, std::string& error);
// Writes text whole or not at all (the safe writer), making the folder
// first when needed. False with "PATH: reason".
bool writeSettingsText(const std::string& path, const std::string& text, std::string& error);
