// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/program_faults.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "support/test_machine.h"

namespace {

// Runs a built program in a child process with a fault arranged, and gathers its output, how it
// ended and what the fault did. The child sets its limits, environment or tracing before the exec,
// while the parent loops over draining the pipes, collecting wait statuses and sending signals. An
// interruption at a write goes through ptrace, which picks out the output's temporary file by its
// name. An injected failure is left to the preloaded shim, whose report file is read after the
// loop.
constexpr auto DEADLINE = std::chrono::minutes(2);

std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isWriteCall(uint64_t number) {
  return number == SYS_write || number == SYS_pwrite64 || number == SYS_writev ||
         number == SYS_pwritev;
}

// What the traced thread's file descriptor names.
std::string descriptorPath(pid_t thread, uint64_t fd) {
  // A link that cannot be read gives "", which isTemporaryOf turns down.
  const std::string link = "/proc/" + std::to_string(thread) + "/fd/" + std::to_string(fd);
  char target[PATH_MAX];
  const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
  return length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string();
}

// Runs in the forked child. Failures leave by _exit, so the test's copied exit handlers and
// unflushed stdio buffers are not run a second time.
[[noreturn]] void startChild(const std::string& binary, const std::vector<std::string>& args,
                             const FaultSetup& setup, const std::string& report, int outFd,
                             int errFd) {
  const int input = open("/dev/null", O_RDONLY);
  if (input < 0 || dup2(input, 0) < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0)
    _exit(126);
  // The test may run where the shell left these ignored; the program under
  // test is to meet them as a terminal would send them.
  // SIGXFSZ and SIGPIPE too: the program itself must ignore them.
  for (const int s : {SIGINT, SIGTERM, SIGXFSZ, SIGPIPE})
    signal(s, SIG_DFL);
  // Resource limits survive the exec. A write past this one raises SIGXFSZ, and fails with EFBIG
  // only if the program ignores that signal.
  if (setup.fault == WriteFault::FileSizeLimit) {
    const rlimit limit{setup.fileSizeLimit, setup.fileSizeLimit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
      _exit(126);
  }
  if (setup.addressSpace != 0) {
    const rlimit limit{setup.addressSpace, setup.addressSpace};
    if (setrlimit(RLIMIT_AS, &limit) != 0)
      _exit(126);
  }
  // putenv keeps the pointer, so the strings must live until the exec; with glibc a name without
  // '=' is removed.
  for (const std::string& e : setup.environment)
    putenv(const_cast<char*>(e.c_str()));
  if (setup.fault == WriteFault::InjectedCall) {
    std::string under;
    for (const std::string& place : setup.injectUnder) {
      // The place as the shim sees paths: its folder resolved.
      const std::filesystem::path path(place);
      std::error_code ec;
      // Only the parent is resolved, since the last part may be a pattern ending in '*' or not
      // exist yet.
      const std::string folder = std::filesystem::weakly_canonical(path.parent_path(), ec).string();
      under += (under.empty() ? "" : ":") + folder + "/" + path.filename().string();
    }
    setenv("LD_PRELOAD", ZEBRANIUM_FAULT_SHIM, 1);
    setenv("ZEBRANIUM_FAULT_OP", setup.injectCall.c_str(), 1);
    setenv("ZEBRANIUM_FAULT_AT", std::to_string(setup.injectAt).c_str(), 1);
    setenv("ZEBRANIUM_FAULT_UNDER", under.c_str(), 1);
    setenv("ZEBRANIUM_FAULT_AFTER", setup.injectAfter.c_str(), 1);
    setenv("ZEBRANIUM_FAULT_UNTIL", setup.injectUntil.c_str(), 1);
    setenv("ZEBRANIUM_FAULT_REPORT", report.c_str(), 1);
  }
  // Asked for last, so that the exec causes the first stop, where answerStop sets the tracing
  // options.
  if (setup.fault == WriteFault::InterruptAtWrite && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr))
    _exit(125);
  execProgram(binary, args);
}

// Needs a non-blocking descriptor: an empty pipe ends the loop with open unchanged, while a read
// of 0 means that every writer has closed it.
void drain(int fd, std::string& into, bool& open) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<size_t>(got));
      continue;
    }
    if (got == 0)
      open = false;
    return;
  }
}

// One stop of a traced thread, answered: a system call entry that writes the
// temporary file gets the signal sent to that thread; the first stop of a
// new thread and the stops for events are let go; any other stop is a
// signal on its way, passed on.
void answerStop(pid_t process, pid_t thread, int wstatus, const FaultSetup& setup,
                std::set<pid_t>& known, FaultyRun& run) {
  const int stop = WSTOPSIG(wstatus);
  int deliver = 0;
  // PTRACE_O_TRACESYSGOOD adds 0x80 to system call stops, telling them from a real SIGTRAP. Event
  // stops carry a number above bit 16 and must be tested before the plain SIGTRAP case, or they
  // would be passed on as signals.
  if (stop == (SIGTRAP | 0x80)) {
    __ptrace_syscall_info info{};
    if (ptrace(PTRACE_GET_SYSCALL_INFO, thread, sizeof info, &info) > 0 &&
        info.op == PTRACE_SYSCALL_INFO_ENTRY && isWriteCall(info.entry.nr) && !run.interrupted &&
        isTemporaryOf(descriptorPath(thread, info.entry.args[0]), setup.output)) {
      // Sent once per run, at the entry, before the write is carried out. The signal then causes a
      // stop of its own, which the last branch delivers.
      syscall(SYS_tgkill, process, thread, setup.signal);
      run.interrupted = true;
    }
  } else if (stop == SIGTRAP && (wstatus >> 16) != 0) {
    // An event (a new thread, the exec): nothing to pass on.
  } else if (stop == SIGSTOP && known.insert(thread).second) {
    // A new thread's first stop.
  } else if (stop == SIGTRAP && known.insert(thread).second) {
    // The stop after exec.
    ptrace(PTRACE_SETOPTIONS, thread, nullptr,
           PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACECLONE | PTRACE_O_EXITKILL);
  } else {
    // Inserting into known succeeds once per thread, so a later SIGSTOP or SIGTRAP arrives here as
    // an ordinary signal.
    deliver = stop;
  }
  known.insert(thread);
  ptrace(PTRACE_SYSCALL, thread, nullptr, deliver);
}

} // namespace

// For output /t/a.bmp, the path /t/.a.bmp.123.abcdef matches: the prefix is ".a.bmp.", the last 7
// characters are the dot and six letters, and "123" is left as the id. At least 8 characters must
// follow the prefix, for one digit and those 7. The path's folder is compared as given, so it must
// already be resolved, as /proc links are.
bool isTemporaryOf(const std::string& path, const std::string& output) {
  const std::string prefix = "." + nameOf(output) + ".";
  const std::string name = nameOf(path);
  std::error_code ec;
  if (folderOf(path) != std::filesystem::weakly_canonical(folderOf(output), ec).string() ||
      name.compare(0, prefix.size(), prefix) != 0 || name.size() < prefix.size() + 8)
    return false;
  // The writer's process id, then six letters.
  const std::string id = name.substr(prefix.size(), name.size() - prefix.size() - 7);
  return name[name.size() - 7] == '.' && !id.empty() &&
         id.find_first_not_of("0123456789") == std::string::npos;
}

// Sorted because directory order is unspecified; a folder that cannot be opened gives an empty
// list.
std::vector<std::string> folderNames(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Waits on any child of the calling process, so no other child may be running: its status would be
// swallowed here.
FaultyRun runWithWriteFault(const std::string& program, const std::vector<std::string>& args,
                            const FaultSetup& setup) {
  const std::string binary = std::string(ZEBRANIUM_BIN_DIR) + "/" + program;
  // Where the shim says what it did.
  std::string report;
  if (setup.fault == WriteFault::InjectedCall) {
    report = (std::filesystem::temp_directory_path() / "zebranium-fault-XXXXXX").string();
    const int fd = mkstemp(report.data());
    if (fd < 0)
      throw std::runtime_error("no report file for the shim");
    // Only the name is needed, as the shim opens the file itself to append.
    close(fd);
  }
  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
    throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid < 0)
    throw std::runtime_error("fork failed");
  if (pid == 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    startChild(binary, args, setup, report, outPipe[1], errPipe[1]);
  }
  // The parent's write ends must go, or the pipes would never report their end.
  close(outPipe[1]);
  close(errPipe[1]);
  fcntl(outPipe[0], F_SETFL, O_NONBLOCK);
  fcntl(errPipe[0], F_SETFL, O_NONBLOCK);

  FaultyRun run;
  std::set<pid_t> known;
  bool outOpen = true, errOpen = true, ended = false, told = false, killed = false;
  const auto start = std::chrono::steady_clock::now();
  while (!ended || outOpen || errOpen) {
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    // Waits 1 ms at most, because a traced stop or the child's end does not by itself wake poll.
    poll(fds, 2, 1);
    if (outOpen)
      drain(outPipe[0], run.out, outOpen);
    if (errOpen)
      drain(errPipe[0], run.err, errOpen);
    for (;;) {
      int wstatus = 0;
      // __WALL includes the threads that ptrace reports, not just the process.
      const pid_t thread = waitpid(-1, &wstatus, WNOHANG | __WALL);
      if (thread <= 0)
        break;
      if (thread == pid && (WIFEXITED(wstatus) || WIFSIGNALED(wstatus))) {
        ended = true;
        run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
        run.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
      } else if (WIFSTOPPED(wstatus)) {
        answerStop(pid, thread, wstatus, setup, known, run);
      }
    }
    // Shares told with the timer below, so at most one SIGTERM is sent.
    if (!ended && setup.endOnceItTells && !told &&
        (run.out + run.err).find(setup.output) != std::string::npos) {
      kill(pid, SIGTERM);
      told = true;
    }
    if (!ended && !told && setup.terminateAfterMs > 0 &&
        std::chrono::steady_clock::now() - start >
            std::chrono::milliseconds(setup.terminateAfterMs)) {
      kill(pid, SIGTERM);
      told = true;
    }
    // The loop goes on after the kill, to collect the status and the remaining output.
    if (!ended && !killed && std::chrono::steady_clock::now() - start > DEADLINE) {
      kill(pid, SIGKILL);
      killed = true;
      run.err += "\n[killed: still running after two minutes]";
    }
  }
  close(outPipe[0]);
  close(errPipe[0]);
  if (!report.empty()) {
    // Read after the end, since the shim writes its count at exit. A program ended by a signal's
    // default action leaves no count, and run.calls keeps its initial value.
    const std::string said = readFileText(report);
    std::filesystem::remove(report);
    run.injected = said.find("fired\n") != std::string::npos;
    const size_t calls = said.rfind("calls ");
    if (calls != std::string::npos)
      run.calls = std::stol(said.substr(calls + 6));
  }
  return run;
}

// AddressSanitizer brings its own malloc and expects its runtime to load first, which conflicts
// with the preload. GCC announces it by a macro, Clang by __has_feature, nested because other
// preprocessors cannot parse that test.
bool faultShimWorks() {
#if defined(__SANITIZE_ADDRESS__)
  return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return false;
#else
  return true;
#endif
#else
  return true;
#endif
}
