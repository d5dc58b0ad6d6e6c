// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/test_machine.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/files/os_calls.h"
#include "platform/pc/pc.h"
#include "shell/show_files.h"

// Gives tests a headless machine, scratch folders that clean up after themselves, and small
// readers for files, lines and the text screen. Both ways to start the machine end in the overload
// that takes options, which turns on the records tests read. A TempFolder enters a locked list for
// the whole process when made and leaves it once removed; an exit handler deletes what is still
// listed. ChangeFolder likewise puts the earlier current folder back when it ends.
void startTestMachine(Pace pace, bool recordPorts) {
  HeadlessOptions options;
  options.pace = pace;
  options.recordPorts = recordPorts;
  options.inheritEnvironment = false;
  startTestMachine(options);
}

void startTestMachine(const HeadlessOptions& options) {
  // Tests read every wait and every sound sample in-process.
  HeadlessOptions kept = options;
  // These two override whatever the caller's options say, on a copy, so the caller's own stay as
  // they were.
  kept.recordWaits = true;
  kept.keepSound = true;
  startHeadlessHost(kept);
}

ScriptedKey keyAt(uint8_t scanCode, double seconds, double holdSeconds) {
  ScriptedKey key;
  key.scanCode = scanCode;
  // Only Enter and Escape carry a character; any other key has 0 here and is known by its scan
  // code alone.
  key.ascii = scanCode == SCAN_ENTER ? 0x0D : (scanCode == SCAN_ESCAPE ? 0x1B : 0);
  // Adding 0.5 before the cut rounds to the nearest microsecond: a product of 289999.9999 becomes
  // 290000, not 289999.
  key.atUs = static_cast<uint64_t>(seconds * 1e6 + 0.5);
  key.holdUs = static_cast<uint64_t>(holdSeconds * 1e6 + 0.5);
  return key;
}

namespace {

// The folders this process made and has not removed yet. A death test's
// child (a fresh run of the test program) ends through exit() without
// running destructors, so they go at exit as well; a child that was only
// forked leaves its parent's folders alone.
struct LiveFolder {
  std::string path;
  pid_t owner;
};
std::mutex liveFoldersLock;
// Made on first use and never deleted, so the list is still there when the exit handler runs,
// whatever the order in which static objects are destroyed.
std::vector<LiveFolder>* liveFolders = nullptr;

void removeLiveFolders() {
  std::lock_guard<std::mutex> hold(liveFoldersLock);
  for (const LiveFolder& f : *liveFolders) {
    std::error_code ec;
    // A forked child has a copy of this list with its parent's process id in it, so the entries do
    // not match and their folders stay.
    if (f.owner == getpid())
      std::filesystem::remove_all(f.path, ec);
  }
  liveFolders->clear();
}

void noteLiveFolder(const std::string& path) {
  std::lock_guard<std::mutex> hold(liveFoldersLock);
  if (!liveFolders) {
    liveFolders = new std::vector<LiveFolder>();
    // Registered once, with the first folder, and after the list exists: the handler uses the
    // pointer without a check.
    std::atexit(removeLiveFolders);
  }
  liveFolders->push_back({path, getpid()});
}

void forgetLiveFolder(const std::string& path) {
  std::lock_guard<std::mutex> hold(liveFoldersLock);
  std::erase_if(*liveFolders, [&](const LiveFolder& f) { return f.path == path; });
}

} // namespace

TempFolder::TempFolder() {
  int reason = 0;
  if (!makePrivateFolder(std::filesystem::temp_directory_path().string(), "zebranium-test-", path_,
                         reason))
    throw std::runtime_error("cannot make a temporary folder");
  noteLiveFolder(path_);
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // The error code form keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
  forgetLiveFolder(path_);
}

void TempFolder::write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  std::ofstream out(file(name), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void TempFolder::write(const std::string& name, const std::string& text) const {
  std::ofstream out(file(name), std::ios::binary);
  out << text;
}

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // A directory iterator gives names in no set order; sorting lets tests compare lists directly.
  std::sort(names.begin(), names.end());
  return names;
}

ChangeFolder::ChangeFolder(const std::string& path)
    : previous_(std::filesystem::current_path().string()) {
  // The earlier folder is saved before this changes it. Nested objects must end in reverse order,
  // as scopes do, to get back to the first folder.
  std::filesystem::current_path(path);
}

ChangeFolder::~ChangeFolder() {
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
}

std::string hex16(uint64_t value) {
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

std::vector<std::string> wordsOf(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;)
    words.push_back(w);
  return words;
}

std::vector<uint8_t> bytesOf(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> readFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty result, the same as an empty file.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string readFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool showDataPresent() {
  const std::filesystem::path data(ZEBRANIUM_DATA_DIR);
  for (const char* name : SHOW_FILES) {
    if (!std::filesystem::exists(data / name))
      return false;
  }
  return true;
}

std::string textRow(int row) {
  const uint8_t* text = machineTextMemory();
  std::string s;
  for (int c = 0; c < TEXT_COLUMNS; ++c)
    s += static_cast<char>(text[(row * TEXT_COLUMNS + c) * 2]);
  return s;
}
