// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/test_machine.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "platform/pc/pc.h"
#include "shell/show_files.h"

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
  kept.recordWaits = true;
  kept.keepSound = true;
  startHeadlessHost(kept);
}

ScriptedKey keyAt(uint8_t scanCode, double seconds, double holdSeconds) {
  ScriptedKey key;
  key.scanCode = scanCode;
  key.ascii = scanCode == SCAN_ENTER ? 0x0D : (scanCode == SCAN_ESCAPE ? 0x1B : 0);
  key.atUs = static_cast<uint64_t>(seconds * 1e6 + 0.5);
  key.holdUs = static_cast<uint64_t>(holdSeconds * 1e6 + 0.5);
  return key;
}

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zebranium-test-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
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

ChangeFolder::ChangeFolder(const std::string& path)
    : previous_(std::filesystem::current_path().string()) {
  std::filesystem::current_path(path);
}

ChangeFolder::~ChangeFolder() {
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
}

std::string commandOutput(const std::string& command, int* status) {
  std::string out;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    throw std::runtime_error("cannot run " + command);
  char buffer[65536];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.append(buffer, got);
  const int result = pclose(pipe);
  if (status)
    *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
  return out;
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
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string readFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

ProgramRun runProgramOfBuild(const std::string& program, const std::vector<std::string>& args,
                             const std::string& folder,
                             const std::vector<std::string>& environment) {
  return runProgramFile(std::string(ZEBRANIUM_BIN_DIR) + "/" + program, args, folder, environment);
}

ProgramRun runProgramFile(const std::string& binary, const std::vector<std::string>& args,
                          const std::string& folder, const std::vector<std::string>& environment) {
  TempFolder capture;
  const std::string outPath = capture.file("out");
  const std::string errPath = capture.file("err");
  ProgramRun run;
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0)
      _exit(126);
    if (!freopen("/dev/null", "r", stdin) || !freopen(outPath.c_str(), "w", stdout) ||
        !freopen(errPath.c_str(), "w", stderr)) {
      _exit(126);
    }
    for (const std::string& e : environment) {
      if (e.find('=') == std::string::npos)
        unsetenv(e.c_str());
      else
        putenv(const_cast<char*>(e.c_str()));
    }
    execProgram(binary, args);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  run.out = readFileText(outPath);
  run.err = readFileText(errPath);
  return run;
}

void execProgram(const std::string& binary, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(binary.c_str()));
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(binary.c_str(), argv.data());
  _exit(127);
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
