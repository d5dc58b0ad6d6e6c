// SPDX-License-Identifier: GPL-2.0-or-later
// The operating-system calls on Linux and the other POSIX systems (and in
// the web build, whose file system is POSIX-like).
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fstream>

#include "platform/files/os_calls.h"

namespace {

// Carries out the platform's file, process, signal and environment calls with POSIX functions.
// Calls that take a reason report failure by false or null and leave an errno value there, while
// streamOf turns an opened descriptor into a stdio stream and closes it if that fails.
// interruptCleanup is the state that onInterrupt shares with the signal handler: it is set before
// the handlers are installed and cleared just before the cleanup runs.
std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// As a plain fopen would create it, but always readable and writable by its
// owner (the web build's file system starts with a umask of 0777).
mode_t newFileMode() {
  // The mask can only be read by setting it, so it is put back at once. A mask of 0022 gives mode
  // 0644, and 0777 gives 0600.
  const mode_t mask = umask(0);
  umask(mask);
  return (0666 & ~mask) | 0600;
}

std::FILE* streamOf(int fd, const char* mode, int& reason) {
  std::FILE* file = fdopen(fd, mode);
  if (!file) {
    reason = errno;
    close(fd);
  }
  return file;
}

void (*interruptCleanup)() = nullptr;

extern "C" void onSignal(int signal) {
  if (void (*cleanup)() = interruptCleanup) {
    // Cleared before the call, so that a different signal arriving during the cleanup does not
    // start it again.
    interruptCleanup = nullptr;
    cleanup();
  }
  // The signal is blocked while its own handler runs, so the raised one takes effect on return,
  // and the parent process sees a death by that signal.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// XDG_PICTURES_DIR as the user-dirs file sets it: "$HOME/..." or a path.
std::string picturesFromUserDirs(const std::string& home) {
  std::ifstream file(settingsFolder() + "/user-dirs.dirs");
  std::string line;
  while (std::getline(file, line)) {
    const std::string key = "XDG_PICTURES_DIR=";
    if (line.compare(0, key.size(), key) != 0)
      continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    // "$HOME" is five characters long: with home "/home/u", "$HOME/Pics" becomes "/home/u/Pics".
    if (value.compare(0, 5, "$HOME") == 0)
      value = home + value.substr(5);
    // A pictures folder set to the home folder itself means none.
    if (!value.empty() && value.front() == '/' && value != home && value != home + "/")
      return value;
    // The first line with the key decides; later ones are not read.
    return "";
  }
  return "";
}

} // namespace

PathKind pathKind(const std::string& path) {
  struct stat info {};
  // Any failure of stat counts as Missing, including a link whose target does not exist.
  if (stat(path.c_str(), &info) != 0)
    return PathKind::Missing;
  if (S_ISREG(info.st_mode))
    return PathKind::File;
  return S_ISDIR(info.st_mode) ? PathKind::Folder : PathKind::Other;
}

bool isSymbolicLink(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

std::string linkedFile(const std::string& path) {
  char buffer[PATH_MAX];
  // realpath fails for a link that leads nowhere, and the path then comes back unchanged.
  if (isSymbolicLink(path) && realpath(path.c_str(), buffer))
    return buffer;
  return path;
}

bool fileBehindLinks(const std::string& path, std::string& file, int& reason) {
  // As many as the kernel follows.
  constexpr int MOST_LINKS = 40;
  file = path;
  for (int hop = 0; hop < MOST_LINKS; ++hop) {
    struct stat info {};
    // A name that does not exist ends the chain just as a plain file does, so a link to a file
    // still to be created yields that file's name.
    if (lstat(file.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
      return true;
    char buffer[PATH_MAX];
    const ssize_t length = readlink(file.c_str(), buffer, sizeof buffer - 1);
    if (length <= 0)
      return true;
    const std::string next(buffer, static_cast<size_t>(length));
    // A relative target counts from the folder that holds the link: "/a/link" leading to "b/c"
    // gives "/a/b/c".
    file = next[0] == '/' ? next : folderOf(file) + "/" + next;
  }
  reason = ELOOP;
  return false;
}

bool writeProtected(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0)
    return false;
  // Only a refusal for lack of permission counts as protection; other errors, such as a read-only
  // file system, give false.
  if (access(path.c_str(), W_OK) != 0)
    return errno == EACCES || errno == EPERM;
  // Root passes the access check whatever the write bits say, so they are looked at directly.
  return geteuid() == 0 && (info.st_mode & 0222) == 0;
}

std::FILE* openFile(const std::string& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

std::FILE* openRegularFile(const std::string& path, bool& notRegular, int& reason) {
  notRegular = false;
  reason = 0;
  // Without O_NONBLOCK the open of a FIFO would wait for a writer.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    reason = errno;
    return nullptr;
  }
  struct stat status {};
  // Asking the descriptor rather than the path makes sure that the file checked is the one opened.
  if (fstat(fd, &status) != 0) {
    reason = errno;
    close(fd);
    return nullptr;
  }
  if (!S_ISREG(status.st_mode)) {
    notRegular = true;
    close(fd);
    return nullptr;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0)
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return streamOf(fd, "rb", reason);
}

std::FILE* createPrivateFile(const std::string& path, int& reason) {
  // O_EXCL makes the open fail with EEXIST when the name is taken, even by a symbolic link, so no
  // existing file is overwritten.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    reason = errno;
    return nullptr;
  }
  return streamOf(fd, "wb", reason);
}

std::FILE* openDirectOutput(const std::string& path, bool& noReader, int& reason) {
  noReader = false;
  struct stat info {};
  const bool fifo = stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
  const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Opening a FIFO without a reader this way fails with ENXIO. A device can give the same error,
    // which is why the kind of file was asked first.
    noReader = fifo && errno == ENXIO;
    reason = noReader ? 0 : errno;
    return nullptr;
  }
  // Opened, it is written as any file is, waiting for its reader.
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0)
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return streamOf(fd, "wb", reason);
}

std::FILE* createFileBeside(const std::string& target, std::string& made, int& reason) {
  struct stat info {};
  const bool exists = stat(target.c_str(), &info) == 0;
  std::string pattern = folderOf(target) + "/." + nameOf(target) + "." +
                        std::to_string(static_cast<long>(getpid())) + ".XXXXXX";
  // mkstemp writes the unique characters into pattern itself, which afterwards holds the real
  // name. For target "/d/a.txt" and process 123 it starts as "/d/.a.txt.123.XXXXXX".
  const int fd = mkstemp(pattern.data());
  if (fd < 0) {
    reason = errno;
    return nullptr;
  }
  // mkstemp creates the file for its owner alone, so the wider mode has to be set here. The
  // descriptor stays writable whatever the mode.
  fchmod(fd, exists ? (info.st_mode & 07777) : newFileMode());
  std::FILE* file = streamOf(fd, "wb", reason);
  if (!file) {
    // streamOf has already closed the descriptor; only the name is left to remove.
    unlink(pattern.c_str());
    return nullptr;
  }
  made = pattern;
  return file;
}

bool syncFile(std::FILE* file, int& reason) {
  // The stream's buffer must reach the kernel first, since fsync knows nothing of bytes still held
  // by stdio.
  if (std::fflush(file) != 0 || fsync(fileno(file)) != 0) {
    reason = errno;
    return false;
  }
  return true;
}

bool syncFileNamed(const std::string& path, int& reason) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reason = errno;
    return false;
  }
  const bool synced = fsync(fd) == 0;
  // Saved before close can change errno. After a success the value means nothing, so read reason
  // only when the result is false.
  reason = errno;
  const bool closed = close(fd) == 0;
  if (synced && !closed)
    reason = errno;
  return synced && closed;
}

bool syncFolder(const std::string& folder, int& reason) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    // A folder one may write in but not read: nothing to sync it with.
    if (errno == EACCES)
      return true;
    reason = errno;
    return false;
  }
  // These three errors come from file systems that cannot sync a folder, and count as success.
  const bool synced = fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP || errno == ENOSYS;
  reason = errno;
  const bool closed = close(fd) == 0;
  if (synced && !closed)
    reason = errno;
  return synced && closed;
}

bool linkFile(const std::string& file, const std::string& name, int& reason) {
  if (link(file.c_str(), name.c_str()) != 0) {
    reason = errno;
    return false;
  }
  return true;
}

bool replaceFile(const std::string& from, const std::string& to, int& reason) {
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    reason = errno;
    return false;
  }
  return true;
}

void removeFileNow(const char* path) {
  unlink(path);
}

void removeEmptyFolderNow(const char* path) {
  rmdir(path);
}

long processId() {
  return static_cast<long>(getpid());
}

bool processGone(long id) {
#ifdef __EMSCRIPTEN__
  // Every program there has the same id: none can tell another's.
  (void)id;
  return false;
#else
  // Zero and negative ids would address process groups in kill, so they are answered before it.
  if (id <= 0 || id == processId())
    return false;
  // Signal 0 sends nothing and only tests the id. ESRCH means no such process; EPERM means that it
  // lives under another user.
  return kill(static_cast<pid_t>(id), 0) != 0 && errno == ESRCH;
#endif
}

bool ownedByUser(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && info.st_uid == geteuid();
}

void holdInterrupts(bool hold) {
  // Signal masks belong to threads, so the hold must be released on the thread that took it. Holds
  // do not nest: a second one would save the mask with the interrupts already blocked.
  static thread_local sigset_t before;
  if (hold) {
    sigset_t interrupts;
    sigemptyset(&interrupts);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
      sigaddset(&interrupts, signal);
    pthread_sigmask(SIG_BLOCK, &interrupts, &before);
  } else {
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
}

bool makePrivateFolder(const std::string& parent, const std::string& prefix, std::string& made,
                       int& reason) {
  std::string pattern = parent + "/" + prefix + "XXXXXX";
  if (!mkdtemp(pattern.data())) {
    reason = errno;
    return false;
  }
  made = pattern;
  return true;
}

bool mayEnterFolder(const std::string& folder, bool write, int& reason) {
  if (access(folder.c_str(), write ? W_OK | X_OK : X_OK) != 0) {
    reason = errno;
    return false;
  }
  return true;
}

bool enterFolder(const std::string& folder, int& reason) {
  if (chdir(folder.c_str()) != 0) {
    reason = errno;
    return false;
  }
  return true;
}

std::string currentFolder() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string(".");
}

std::string programFile() {
#ifdef __EMSCRIPTEN__
  // The page and the WebAssembly runner have no file of their own.
  return {};
#else
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
  // readlink cuts a long path without an error and adds no terminator, so a completely filled
  // buffer is treated as a failure.
  if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer)
    return {};
  return std::string(buffer, static_cast<size_t>(length));
#endif
}

std::string consoleFontFolder() {
  return "/usr/share/consolefonts";
}

std::string environmentSetting(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string picturesFolder() {
  const std::string home = environmentSetting("HOME");
  std::string pictures = environmentSetting("XDG_PICTURES_DIR");
  if (pictures.empty())
    pictures = picturesFromUserDirs(home);
  // The last resort after the environment and the user-dirs file; without HOME it is "./Pictures".
  if (pictures.empty())
    pictures = (home.empty() ? std::string(".") : home) + "/Pictures";
  return pictures;
}

std::string settingsFolder() {
  // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules
  // have it: it would name a folder under wherever the program started.
  const std::string config = environmentSetting("XDG_CONFIG_HOME");
  if (!config.empty() && config.front() == '/')
    return config;
  const std::string home = environmentSetting("HOME");
  return home.empty() || home.front() != '/' ? std::string() : home + "/.config";
}

void onInterrupt(void (*cleanup)()) {
  // There is room for one cleanup, and a later call replaces it. It is set before the handlers, so
  // that a signal arriving at once finds it.
  interruptCleanup = cleanup;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
      continue;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
}

void showAnswer(const char*, const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

void showFailure(const char*, const std::string& text) {
  std::fputs(text.c_str(), stderr);
}

bool errorsToTerminal() {
  return isatty(STDERR_FILENO) == 1;
}

std::vector<std::string> programArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

ProgramArguments::ProgramArguments(int argc, char** argv) : text_(programArguments(argc, argv)) {
  // The pointers lead into the strings of text_, which must not be changed or moved afterwards.
  for (std::string& argument : text_)
    pointers_.push_back(argument.data());
  // argv ends with a null pointer by convention; count() leaves it out because it counts text_.
  pointers_.push_back(nullptr);
}
