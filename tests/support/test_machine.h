// SPDX-License-Identifier: GPL-2.0-or-later
// Shared test helpers: a fresh headless machine, temporary folders, running
// the programs of the build.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/pc/machine.h"

// A fresh headless machine with native pacing unless asked otherwise; it
// keeps every wait and sound sample for the test to read.
void startTestMachine(Pace pace = Pace::Native, bool recordPorts = false);
void startTestMachine(const HeadlessOptions& options);

// A ScriptedKey for a set-1 make code at a virtual time in seconds.
ScriptedKey keyAt(uint8_t scanCode, double seconds, double holdSeconds = 0.1);

// A new empty folder under the system's temporary folder; removed by the
// returned object's destructor.
class TempFolder {
public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::vector<uint8_t>& bytes) const;
  void write(const std::string& name, const std::string& text) const;

private:
  std::string path_;
};

// The names in a folder, sorted.
std::vector<std::string> namesIn(const std::string& folder);

// Changes the current folder for the lifetime of the object.
class ChangeFolder {
public:
  explicit ChangeFolder(const std::string& path);
  ~ChangeFolder();
  ChangeFolder(const ChangeFolder&) = delete;
  ChangeFolder& operator=(const ChangeFolder&) = delete;

private:
  std::string previous_;
};

struct ProgramRun {
  int status = -1; // exit status, or -1 when it did not exit normally
  std::string out; // standard output, byte for byte
  std::string err; // standard error
};

// Runs a program of build/bin with arguments, in a folder, with changes to
// the environment ("NAME=value" sets, a bare "NAME" unsets); standard input
// is empty.
ProgramRun runProgramOfBuild(const std::string& program, const std::vector<std::string>& args,
                             const std::string& folder = ".",
                             const std::vector<std::string>& environment = {});

// The same for the program file at binary.
ProgramRun runProgramFile(const std::string& binary, const std::vector<std::string>& args,
                          const std::string& folder = ".",
                          const std::vector<std::string>& environment = {});

// Standard output of a shell command, and its exit status (-1 when it did
// not exit normally).
std::string commandOutput(const std::string& command, int* status = nullptr);

// In a forked child: runs binary with args; never returns (127 when it cannot).
[[noreturn]] void execProgram(const std::string& binary, const std::vector<std::string>& args);

// Whether the build has written the show's ten files into its data folder.
bool showDataPresent();

std::vector<uint8_t> readFileBytes(const std::string& path);
// 16 lower-case hex digits, as the trace writes its hashes.
std::string hex16(uint64_t value);
// The words of a line, split at white space.
std::vector<std::string> wordsOf(const std::string& line);
// A text's bytes as they stand.
std::vector<uint8_t> bytesOf(const std::string& text);
std::string readFileText(const std::string& path);

// Text of one row of the emulated text screen (80 characters).
std::string textRow(int row);
