// SPDX-License-Identifier: GPL-2.0-or-later
// The build's programs run as child processes (POSIX: fork and exec), apart
// from the rest of the test machine so that a build without them still has
// the in-process tests.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "support/test_machine.h"

// Runs a program to its end and hands back its exit status with all it printed. A program of the
// build is first turned into a full path, then goes through the same runner as other binaries: a
// forked child points its streams at files in a temporary folder and execs, and the parent waits
// for it before reading those files. Shell commands use a pipe instead, read until it ends.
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
    // Status 126 tells that the set-up failed before the exec, 127 that the exec itself did. _exit
    // skips the exit handlers the child got from its parent.
    if (chdir(folder.c_str()) != 0)
      _exit(126);
    if (!freopen("/dev/null", "r", stdin) || !freopen(outPath.c_str(), "w", stdout) ||
        !freopen(errPath.c_str(), "w", stderr)) {
      _exit(126);
    }
    // putenv keeps the pointer it is given, not a copy, so these strings must stay alive until the
    // exec; the caller's vector does.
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
