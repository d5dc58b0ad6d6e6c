// SPDX-License-Identifier: GPL-2.0-or-later
// Preloaded into a program of the build (LD_PRELOAD) to make one call fail:
// the Nth write, fsync, close or rename of a file under the folders named,
// or the Nth allocation once a named file has been opened. The program is
// to say so and leave nothing behind, whichever call it is.
//
//   ZEBRANIUM_FAULT_OP      write | fsync | close | rename | malloc
//   ZEBRANIUM_FAULT_AT      N, counted from 1; 0 fails nothing, only counts
//   ZEBRANIUM_FAULT_UNDER   folders, ':' between them, whose files count (a
//                           file too; one ending in '*' names the start of
//                           the paths that count)
//   ZEBRANIUM_FAULT_AFTER   for malloc: allocations count once a file of
//                           this name is opened (the reader's input)
//   ZEBRANIUM_FAULT_UNTIL   and no more once one whose name starts so is
//                           (what the program opens next, past the reader;
//                           ".OUT." for an output's temporary file)
//   ZEBRANIUM_FAULT_REPORT  a file that gets "fired" the moment the call
//                           fails, and "calls N" at exit
//
// A write is a write(2) family call on such a file's descriptor, or an
// fwrite, or an fflush with bytes to write, on such a stream (glibc's stdio
// writes through calls of its own that a preload cannot see). A close is a
// close(2) or an fclose of a file open for writing: the file is closed all
// the same, and the call then says it failed, as a file system that reports
// its write errors at the close does. A failing write says ENOSPC, the
// others EIO.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
}

namespace {

enum Op { NONE, WRITE, FSYNC, CLOSE, RENAME, MALLOC };

struct Setup {
  bool read = false;
  Op op = NONE;
  long at = 0;
  char under[8][PATH_MAX] = {};
  int folders = 0;
  char after[PATH_MAX] = {};
  char until[PATH_MAX] = {};
  char report[PATH_MAX] = {};
};

Setup setup;
std::atomic<long> calls{0};
std::atomic<bool> counting{false}; // for malloc: the input has been opened
std::atomic<bool> past{false};     // and what comes after it too
thread_local int inside = 0;       // the shim's own calls do not count

// Read once, without allocating: getenv and plain copies only.
void readSetup() {
  if (setup.read)
    return;
  setup.read = true;
  const char* op = getenv("ZEBRANIUM_FAULT_OP");
  if (!op)
    return;
  setup.op = strcmp(op, "write") == 0    ? WRITE
             : strcmp(op, "fsync") == 0  ? FSYNC
             : strcmp(op, "close") == 0  ? CLOSE
             : strcmp(op, "rename") == 0 ? RENAME
             : strcmp(op, "malloc") == 0 ? MALLOC
                                         : NONE;
  if (const char* at = getenv("ZEBRANIUM_FAULT_AT"))
    setup.at = strtol(at, nullptr, 10);
  if (const char* under = getenv("ZEBRANIUM_FAULT_UNDER")) {
    while (*under && setup.folders < 8) {
      const char* end = strchr(under, ':');
      const size_t length = end ? static_cast<size_t>(end - under) : strlen(under);
      if (length > 0 && length < PATH_MAX) {
        memcpy(setup.under[setup.folders], under, length);
        setup.under[setup.folders][length] = '\0';
        ++setup.folders;
      }
      if (!end)
        break;
      under = end + 1;
    }
  }
  if (const char* after = getenv("ZEBRANIUM_FAULT_AFTER"))
    strncpy(setup.after, after, PATH_MAX - 1);
  if (const char* until = getenv("ZEBRANIUM_FAULT_UNTIL"))
    strncpy(setup.until, until, PATH_MAX - 1);
  if (const char* report = getenv("ZEBRANIUM_FAULT_REPORT"))
    strncpy(setup.report, report, PATH_MAX - 1);
  // Without an input to wait for, allocations count from the start.
  counting.store(setup.after[0] == '\0');
}

template <typename F> F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void note(const char* text) {
  if (!setup.report[0])
    return;
  ++inside;
  static auto realOpen = real<int (*)(const char*, int, ...)>("open");
  static auto realWrite = real<ssize_t (*)(int, const void*, size_t)>("write");
  static auto realClose = real<int (*)(int)>("close");
  const int fd = realOpen(setup.report, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd >= 0) {
    if (realWrite(fd, text, strlen(text)) < 0)
      errno = 0;
    realClose(fd);
  }
  --inside;
}

bool isUnder(const char* path) {
  for (int i = 0; i < setup.folders; ++i) {
    size_t length = strlen(setup.under[i]);
    const bool start = length > 0 && setup.under[i][length - 1] == '*';
    if (start)
      --length;
    if (strncmp(path, setup.under[i], length) == 0 &&
        (start || path[length] == '/' || path[length] == 0))
      return true;
  }
  return false;
}

bool pathCounts(const char* path) {
  if (!path)
    return false;
  if (path[0] == '/')
    return isUnder(path);
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd))
    return false;
  char whole[2 * PATH_MAX + 2];
  snprintf(whole, sizeof whole, "%s/%s", cwd, path);
  return isUnder(whole);
}

bool fdCounts(int fd) {
  if (fd < 0 || setup.folders == 0)
    return false;
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[PATH_MAX];
  const ssize_t length = readlink(link, target, sizeof target - 1);
  if (length <= 0)
    return false;
  target[length] = '\0';
  return isUnder(target);
}

// Whether this call of op on a file that counts is the one to fail.
bool failsNow(Op op) {
  readSetup();
  if (setup.op != op)
    return false;
  const long n = ++calls;
  if (n != setup.at)
    return false;
  note("fired\n");
  return true;
}

bool fileCall(Op op, int fd) {
  readSetup();
  if (inside || setup.op != op)
    return false;
  ++inside;
  const int flags = op == CLOSE ? fcntl(fd, F_GETFL) : O_WRONLY;
  const bool counts = flags >= 0 && (flags & O_ACCMODE) != O_RDONLY && fdCounts(fd);
  --inside;
  return counts && failsNow(op);
}

bool pathCall(Op op, const char* path) {
  readSetup();
  if (inside || setup.op != op)
    return false;
  ++inside;
  const bool counts = pathCounts(path);
  --inside;
  return counts && failsNow(op);
}

bool allocationFails() {
  if (inside || !setup.read || setup.op != MALLOC || !counting.load() || past.load())
    return false;
  ++inside;
  const bool fails = failsNow(MALLOC);
  --inside;
  return fails;
}

// glibc's stdio: a stream with bytes waiting to be written.
bool hasPending(FILE* stream) {
  return stream && stream->_IO_write_ptr > stream->_IO_write_base;
}

const char* baseName(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// Allocations count from the reader's first open of its input, by name, to
// the first open of what comes after it.
void opened(const char* path) {
  if (setup.op != MALLOC || !path)
    return;
  if (setup.after[0] && !counting.load() && strcmp(baseName(path), baseName(setup.after)) == 0)
    counting.store(true);
  else if (setup.until[0] && counting.load() &&
           strncmp(baseName(path), setup.until, strlen(setup.until)) == 0)
    past.store(true);
}

struct Report {
  Report() {
    ++inside;
    readSetup();
    --inside;
  }
  ~Report() {
    char text[64];
    snprintf(text, sizeof text, "calls %ld\n", calls.load());
    note(text);
  }
};

// A failed call as the C library says it: errno set, -1 back.
int failed(int error) {
  errno = error;
  return -1;
}

// A failed stdio call: the stream's error flag set too, as ferror reads it.
void failedStream(FILE* stream, int error) {
  errno = error;
  stream->_flags |= _IO_ERR_SEEN;
}

void* noMemory() {
  errno = ENOMEM;
  return nullptr;
}

// A new descriptor or stream of the program's own, seen by the malloc count.
int noted(int fd, const char* path) {
  if (fd >= 0 && !inside)
    opened(path);
  return fd;
}

FILE* noted(FILE* file, const char* path) {
  if (file && !inside)
    opened(path);
  return file;
}

mode_t modeOf(int flags, va_list list) {
  return flags & (O_CREAT | O_TMPFILE) ? static_cast<mode_t>(va_arg(list, int)) : 0;
}

const Report atExit;

} // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t bytes) {
  static auto next = real<ssize_t (*)(int, const void*, size_t)>("write");
  return fileCall(WRITE, fd) ? failed(ENOSPC) : next(fd, data, bytes);
}

ssize_t pwrite(int fd, const void* data, size_t bytes, off_t at) {
  static auto next = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  return fileCall(WRITE, fd) ? failed(ENOSPC) : next(fd, data, bytes, at);
}

ssize_t pwrite64(int fd, const void* data, size_t bytes, off_t at) {
  static auto next = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
  return fileCall(WRITE, fd) ? failed(ENOSPC) : next(fd, data, bytes, at);
}

ssize_t writev(int fd, const iovec* pieces, int count) {
  static auto next = real<ssize_t (*)(int, const iovec*, int)>("writev");
  return fileCall(WRITE, fd) ? failed(ENOSPC) : next(fd, pieces, count);
}

size_t fwrite(const void* data, size_t size, size_t count, FILE* stream) {
  static auto next = real<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite");
  if (size && count && fileCall(WRITE, fileno(stream))) {
    failedStream(stream, ENOSPC);
    return 0;
  }
  return next(data, size, count, stream);
}

int fflush(FILE* stream) {
  static auto next = real<int (*)(FILE*)>("fflush");
  if (hasPending(stream) && fileCall(WRITE, fileno(stream))) {
    failedStream(stream, ENOSPC);
    return EOF;
  }
  return next(stream);
}

int fsync(int fd) {
  static auto next = real<int (*)(int)>("fsync");
  return fileCall(FSYNC, fd) ? failed(EIO) : next(fd);
}

int fdatasync(int fd) {
  static auto next = real<int (*)(int)>("fdatasync");
  return fileCall(FSYNC, fd) ? failed(EIO) : next(fd);
}

int close(int fd) {
  static auto next = real<int (*)(int)>("close");
  const bool fails = fileCall(CLOSE, fd);
  const int result = next(fd);
  return fails ? failed(EIO) : result;
}

int fclose(FILE* stream) {
  static auto next = real<int (*)(FILE*)>("fclose");
  const bool fails = stream && fileCall(CLOSE, fileno(stream));
  const int result = next(stream);
  return fails ? failed(EIO) : result;
}

int rename(const char* from, const char* to) {
  static auto next = real<int (*)(const char*, const char*)>("rename");
  return pathCall(RENAME, to) ? failed(EIO) : next(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
  static auto next = real<int (*)(int, const char*, int, const char*)>("renameat");
  return pathCall(RENAME, to) ? failed(EIO) : next(fromFolder, from, toFolder, to);
}

int open(const char* path, int flags, ...) {
  static auto next = real<int (*)(const char*, int, ...)>("open");
  va_list list;
  va_start(list, flags);
  const mode_t mode = modeOf(flags, list);
  va_end(list);
  return noted(next(path, flags, mode), path);
}

int open64(const char* path, int flags, ...) {
  static auto next = real<int (*)(const char*, int, ...)>("open64");
  va_list list;
  va_start(list, flags);
  const mode_t mode = modeOf(flags, list);
  va_end(list);
  return noted(next(path, flags, mode), path);
}

// glibc makes a temporary file through an open of its own.
int mkstemp(char* pattern) {
  static auto next = real<int (*)(char*)>("mkstemp");
  return noted(next(pattern), pattern);
}

int mkstemp64(char* pattern) {
  static auto next = real<int (*)(char*)>("mkstemp64");
  return noted(next(pattern), pattern);
}

FILE* fopen(const char* path, const char* mode) {
  static auto next = real<FILE* (*)(const char*, const char*)>("fopen");
  return noted(next(path, mode), path);
}

FILE* fopen64(const char* path, const char* mode) {
  static auto next = real<FILE* (*)(const char*, const char*)>("fopen64");
  return noted(next(path, mode), path);
}

void* malloc(size_t bytes) {
  return allocationFails() ? noMemory() : __libc_malloc(bytes);
}

void* calloc(size_t count, size_t bytes) {
  return allocationFails() ? noMemory() : __libc_calloc(count, bytes);
}

void* realloc(void* block, size_t bytes) {
  return bytes && allocationFails() ? noMemory() : __libc_realloc(block, bytes);
}

int posix_memalign(void** block, size_t alignment, size_t bytes) {
  if (allocationFails())
    return ENOMEM;
  void* got = __libc_memalign(alignment, bytes);
  if (!got)
    return ENOMEM;
  *block = got;
  return 0;
}

void* aligned_alloc(size_t alignment, size_t bytes) {
  return allocationFails() ? noMemory() : __libc_memalign(alignment, bytes);
}

} // extern "C"
