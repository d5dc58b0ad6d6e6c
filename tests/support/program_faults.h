// SPDX-License-Identifier: GPL-2.0-or-later
// Runs of a program of the build while its writing goes wrong: a file size
// limit that makes a write fail part way (RLIMIT_FSIZE, with SIGXFSZ and
// SIGPIPE at their defaults, as a shell leaves them: the program itself
// ignores them), a signal sent the moment it first writes the temporary
// file beside its output (found by tracing its system calls), or one call
// made to fail by the fault shim (tests/support/fault_shim), to see what it
// leaves behind.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

enum class WriteFault {
  None,
  FileSizeLimit,
  InterruptAtWrite,
  InjectedCall,
};

// The calls the fault shim makes fail, one kind at a time.
constexpr const char* INJECTED_CALLS[] = {"write", "fsync", "close", "rename"};

struct FaultSetup {
  WriteFault fault = WriteFault::None;
  uint64_t fileSizeLimit = 2;           // bytes any file of the program may reach
  uint64_t addressSpace = 0;            // RLIMIT_AS in bytes unless 0, whatever the fault
  int signal = SIGTERM;                 // sent at the first write of output's temporary file
  std::string output;                   // the file the program writes
  std::vector<std::string> environment; // "NAME=value", added to the test's own
  // For a program that holds its window open after its work (the window
  // host keeps the last screen): it is sent SIGTERM once what it prints
  // names the output.
  bool endOnceItTells = false;
  int terminateAfterMs = 0; // SIGTERM this long after the start, unless 0
  // For InjectedCall: the kind of call ("write", "fsync", "close", "rename"
  // on the files under the folders of injectUnder, or the files, or the
  // paths that start with one ending in '*'; "malloc" once the file
  // injectAfter is opened) and the one of them to fail, counted from 1; 0
  // fails none and only counts them.
  std::string injectCall;
  long injectAt = 0;
  std::vector<std::string> injectUnder;
  std::string injectAfter;
  std::string injectUntil; // malloc: and no more once a file whose name starts so is opened
};

struct FaultyRun {
  int status = -1;          // exit status, -1 when a signal ended it
  int signal = 0;           // the signal that ended it
  bool interrupted = false; // the signal was sent at a write of the temporary file
  bool injected = false;    // the call chosen failed
  long calls = -1;          // the calls of that kind counted, -1 when the program gave no count
  std::string out;
  std::string err;
};

// The program runs with standard input empty, SIGINT and SIGTERM at their
// defaults, for at most two minutes (then it is killed and the run says
// so in err).
FaultyRun runWithWriteFault(const std::string& program, const std::vector<std::string>& args,
                            const FaultSetup& setup);

// Whether the fault shim can be preloaded: not under AddressSanitizer, whose
// runtime must come first and whose allocator the shim's would stand beside.
bool faultShimWorks();

// Whether a name is one SafeFile gives the temporary file of `output`
// (".NAME.PID.XXXXXX" beside it).
bool isTemporaryOf(const std::string& path, const std::string& output);

// The names in a folder, sorted.
std::vector<std::string> folderNames(const std::string& folder);
