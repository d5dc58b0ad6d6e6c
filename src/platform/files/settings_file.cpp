// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/files/settings_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/files/os_calls.h"
#include "platform/files/safe_file.h"

namespace {

std::string trimmed(const std::string& s) {
  // A carriage return counts as blank, so a file with CR LF line ends gives the same keys and
  // values; line.text keeps it.
  const size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos)
    return "";
  const size_t last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

bool keyCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.';
}

} // namespace

SettingsFile parseSettings(const std::string& text, std::vector<SettingsProblem>& problems) {
  SettingsFile file;
  size_t from = 0;
  int number = 0;
  // A final newline adds no blank line: "a = 1" and its newline are 6 characters, from becomes 6
  // and the loop ends.
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos)
      end = text.size();
    SettingsLine line;
    line.text = text.substr(from, end - from);
    from = end + 1;
    ++number;
    const std::string bare = trimmed(line.text);
    if (!bare.empty() && bare[0] != '#') {
      // The first "=" splits the line, and "#" counts only at its start: "a = b=c # d" gives the
      // key "a" and the value "b=c # d".
      const size_t equals = bare.find('=');
      const std::string key = equals == std::string::npos ? "" : trimmed(bare.substr(0, equals));
      bool good = !key.empty();
      for (char c : key)
        good = good && keyCharacter(c);
      if (equals == std::string::npos) {
        problems.push_back({number, "no \"=\" in \"" + bare + "\""});
      } else if (!good) {
        problems.push_back({number, "\"" + key + "\" is no name of a setting"});
      } else {
        line.key = key;
        line.value = trimmed(bare.substr(equals + 1));
      }
    }
    file.lines.push_back(std::move(line));
  }
  return file;
}

const std::string* settingValue(const SettingsFile& file, const std::string& key) {
  // From the end, so the last of several equal keys wins, the same line setSetting() changes. The
  // pointer leads into file.lines and may dangle once a line is added there.
  for (auto line = file.lines.rbegin(); line != file.lines.rend(); ++line) {
    if (line->key == key)
      return &line->value;
  }
  return nullptr;
}

void setSetting(SettingsFile& file, const std::string& key, const std::string& value) {
  for (auto line = file.lines.rbegin(); line != file.lines.rend(); ++line) {
    if (line->key != key)
      continue;
    // An unchanged value keeps the user's own spacing; a new one rewrites the line, "a=1" becoming
    // "a = 2".
    if (line->value == value)
      return;
    line->value = value;
    line->text = key + " = " + value;
    return;
  }
  file.lines.push_back({key + " = " + value, key, value});
}

std::string formatSettings(const SettingsFile& file) {
  std::string text;
  // A last line that had no newline gets one here.
  for (const SettingsLine& line : file.lines)
    text += line.text + "\n";
  return text;
}

bool readSettingsText(const std::string& path, std::string& text, std::string& error) {
  text.clear();
  bool notRegular = false;
  int reason = 0;
  std::FILE* file = openRegularFile(path, notRegular, reason);
  if (!file) {
    if (!notRegular && reason == ENOENT)
      return true;
    error = path + ": " + (notRegular ? std::string("not a regular file") : std::strerror(reason));
    return false;
  }
  const std::string tooLarge =
      path + ": larger than " + std::to_string(SETTINGS_FILE_LIMIT / 1024) + " KiB";
  bool good = true;
  char buffer[4096];
  size_t got = 0;
  while (good && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    text.append(buffer, got);
    // Checked after each block, so a huge file is given up at most 4096 bytes past the limit;
    // exactly 65536 bytes still pass.
    if (text.size() > SETTINGS_FILE_LIMIT) {
      error = tooLarge;
      good = false;
    }
  }
  // fread gives 0 at the end as well as on an error; only ferror tells them apart.
  if (good && std::ferror(file)) {
    error = path + ": " + std::strerror(errno);
    good = false;
  }
  std::fclose(file);
  if (good && text.find('\0') != std::string::npos) {
    error = path + ": not a text file (it holds a NUL byte)";
    good = false;
  }
  if (!good)
    text.clear();
  return good;
}

bool writeSettingsText(const std::string& path, const std::string& text, std::string& error) {
  const std::filesystem::path folder = pathOf(path).parent_path();
  // A bare file name has no parent folder, so there is nothing to make.
  if (!folder.empty()) {
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    // create_directories also returns false for a folder already there, so the error code decides.
    if (made) {
      error = textOf(folder) + ": " + made.message();
      return false;
    }
  }
  return writeWholeFile(path, text.data(), text.size(), error);
}
