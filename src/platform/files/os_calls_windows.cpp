// SPDX-License-Identifier: GPL-2.0-or-later
// The operating-system calls on Windows, through the wide-character API so
// that every UTF-8 path reaches the file system as it is.
#include "platform/files/os_calls.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h, which they need.
#include <fcntl.h>
#include <io.h>
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

// Wraps files, folders, processes and the console for callers that speak UTF-8 and errno. A path
// goes in through wide and comes back through utf8, and a failing Win32 call is turned into an
// errno value by lastReason, which has to run before another call replaces the thread's last
// error. Handles that become C streams pass through streamOf, which owns them from then on. New
// files and folders take a random ending and are retried on a clash. The one piece of shared state
// is the cleanup pointer that onInterrupt sets and onControl takes.
std::wstring wide(const std::string& text) {
  if (text.empty())
    return {};
  // This call only measures. The size is passed explicitly, so no terminator is counted: the two
  // bytes of "é" give length 1.
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                      length);
  return result;
}

std::string utf8(const wchar_t* text) {
  if (!text || !*text)
    return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), length, nullptr, nullptr);
  // The -1 above made the count include the terminator: "ab" measures 3 and is cut back to 2 here.
  result.resize(static_cast<size_t>(length - 1));
  return result;
}

// The errno value of the last failed call, as the C library would give it.
int lastReason() {
  // Codes not listed come out as EIO, so callers can tell only these groups apart.
  switch (GetLastError()) {
  case ERROR_FILE_NOT_FOUND:
  case ERROR_PATH_NOT_FOUND:
  case ERROR_INVALID_DRIVE:
  case ERROR_BAD_NETPATH:
    return ENOENT;
  case ERROR_ACCESS_DENIED:
  // A file that another program holds open is reported like one the user has no right to.
  case ERROR_SHARING_VIOLATION:
  case ERROR_LOCK_VIOLATION:
  case ERROR_WRITE_PROTECT:
    return EACCES;
  case ERROR_FILE_EXISTS:
  case ERROR_ALREADY_EXISTS:
    return EEXIST;
  case ERROR_DISK_FULL:
  case ERROR_HANDLE_DISK_FULL:
    return ENOSPC;
  case ERROR_FILENAME_EXCED_RANGE:
    return ENAMETOOLONG;
  case ERROR_DIRECTORY:
    return ENOTDIR;
  case ERROR_DIR_NOT_EMPTY:
    return ENOTEMPTY;
  case ERROR_NOT_ENOUGH_MEMORY:
  case ERROR_OUTOFMEMORY:
    return ENOMEM;
  default:
    return EIO;
  }
}

// Takes over the handle whatever happens: on success fclose closes it, on failure it is closed
// here, so a caller must not close it again.
std::FILE* streamOf(HANDLE handle, const char* mode, int& reason) {
  // Without _O_BINARY the C library would translate line endings and damage binary data.
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle),
                                 mode[0] == 'r' ? _O_RDONLY | _O_BINARY : _O_BINARY);
  if (fd < 0) {
    reason = EMFILE;
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* file = _fdopen(fd, mode);
  if (!file) {
    reason = errno;
    // The descriptor owns the handle by now, so closing it closes both; a CloseHandle as well
    // would be a second close.
    _close(fd);
  }
  return file;
}

// CREATE_NEW fails when the name is taken, so an existing file is never truncated. Share mode 0
// keeps other opens out until the handle is closed.
HANDLE createNew(const std::wstring& path) {
  return CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

// Six characters of a name no one else is making at the same moment.
std::wstring uniqueEnding(unsigned attempt) {
  static const wchar_t letters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
  // The attempt number is mixed in because retries can fall within one clock tick, where time and
  // process id are the same. The products wrap, which unsigned arithmetic allows.
  unsigned long long seed = GetTickCount64() * 6364136223846793005ULL +
                            GetCurrentProcessId() * 1442695040888963407ULL +
                            attempt * 2654435761ULL;
  std::wstring ending;
  for (int i = 0; i < 6; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // The low bits of such a generator repeat in short cycles, so the letter is picked from the
    // higher ones; the remainder, 0 to 35, stays within the 36 letters.
    ending += letters[(seed >> 33) % 36];
  }
  return ending;
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos)
    return ".";
  // A slash at the start is itself the folder: "/a" gives "/", while "x/a" gives "x".
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string knownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::string result;
  if (SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path) == S_OK)
    result = utf8(path);
  // Freed after a failure too, as the shell call asks; a null pointer is accepted.
  CoTaskMemFree(path);
  return result;
}

void (*volatile interruptCleanup)() = nullptr;

// Runs on a thread of its own; the process ends as an unhandled Ctrl+C would
// end it.
BOOL WINAPI onControl(DWORD) {
  // Cleared before the call, so that a later event finds null and goes straight to the exit. The
  // event's kind is not looked at: Ctrl+Break or closing the console comes through here like
  // Ctrl+C.
  if (void (*cleanup)() = interruptCleanup) {
    interruptCleanup = nullptr;
    cleanup();
  }
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

} // namespace

// The attributes are those of the path itself, not of a link's target, so a link to a file counts
// as a File even when its target is gone. Any failure to read them counts as Missing.
PathKind pathKind(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return PathKind::Missing;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY)
    return PathKind::Folder;
  if (attributes & FILE_ATTRIBUTE_DEVICE)
    return PathKind::Other;
  return PathKind::File;
}

// True for every reparse point, which includes junctions.
bool isSymbolicLink(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Opening the path follows the whole chain of links, and the system is then asked for the opened
// file's name. When a step fails the path comes back unchanged.
std::string linkedFile(const std::string& path) {
  if (!isSymbolicLink(path))
    return path;
  // Access 0 asks for no reading or writing, only for a handle to query;
  // FILE_FLAG_BACKUP_SEMANTICS is what lets a folder be opened.
  const HANDLE handle = CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    return path;
  wchar_t buffer[32768];
  const DWORD length = GetFinalPathNameByHandleW(handle, buffer, 32768, FILE_NAME_NORMALIZED);
  CloseHandle(handle);
  // When the buffer is too small the call returns the size it needs, so a length of 32768 or more
  // means that no name was written.
  if (length == 0 || length >= 32768)
    return path;
  return utf8(buffer);
}

// Cannot fail here: a link that does not resolve leaves file equal to path.
bool fileBehindLinks(const std::string& path, std::string& file, int&) {
  file = linkedFile(path);
  return true;
}

bool writeProtected(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         (attributes & FILE_ATTRIBUTE_READONLY);
}

std::FILE* openFile(const std::string& path, const char* mode) {
  return _wfopen(wide(path).c_str(), wide(mode).c_str());
}

// Checks the opened handle, not the path, so the file that was examined is the one that is read. A
// null result with notRegular set leaves reason at 0.
std::FILE* openRegularFile(const std::string& path, bool& notRegular, int& reason) {
  notRegular = false;
  reason = 0;
  // Without FILE_FLAG_BACKUP_SEMANTICS a folder would fail to open with access denied and never
  // reach the check that reports it as notRegular.
  const HANDLE handle =
      CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    reason = lastReason();
    return nullptr;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  // The type is asked first: pipes and consoles are turned away before the disk-only query.
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    notRegular = true;
    CloseHandle(handle);
    return nullptr;
  }
  return streamOf(handle, "rb", reason);
}

std::FILE* createPrivateFile(const std::string& path, int& reason) {
  // A file in a folder only its owner may enter is the owner's alone.
  const HANDLE handle = createNew(wide(path));
  if (handle == INVALID_HANDLE_VALUE) {
    reason = lastReason();
    return nullptr;
  }
  return streamOf(handle, "wb", reason);
}

// Truncates an existing file at once. The noReader case does not arise here, and reason is written
// only on failure.
std::FILE* openDirectOutput(const std::string& path, bool& noReader, int& reason) {
  noReader = false;
  std::FILE* file = openFile(path, "wb");
  if (!file)
    reason = errno;
  return file;
}

// The new file lies in the target's own folder, so that a later rename onto the target stays on
// one volume. For "out/a.png" and process 42 the name is "out\.a.png.42." and six random
// characters.
std::FILE* createFileBeside(const std::string& target, std::string& made, int& reason) {
  const std::string folder = folderOf(target);
  const std::string name = nameOf(target);
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::wstring path =
        wide(folder + "\\." + name + "." + std::to_string(processId()) + ".") +
        uniqueEnding(attempt);
    const HANDLE handle = createNew(path);
    if (handle == INVALID_HANDLE_VALUE) {
      // Only a taken name is worth another try; any other error would meet the next name as well.
      if (GetLastError() == ERROR_FILE_EXISTS)
        continue;
      reason = lastReason();
      return nullptr;
    }
    made = utf8(path.c_str());
    std::FILE* file = streamOf(handle, "wb", reason);
    // The file is this call's own, so it goes when no stream can be had. streamOf has closed the
    // handle already, and with share mode 0 the deletion would fail before that.
    if (!file)
      DeleteFileW(path.c_str());
    return file;
  }
  reason = EEXIST;
  return nullptr;
}

// The order matters: fflush hands the C library's buffer to the system, and FlushFileBuffers then
// sends the system's cache to the disk. The other way round, the last bytes would miss the flush.
bool syncFile(std::FILE* file, int& reason) {
  if (std::fflush(file) != 0) {
    reason = errno;
    return false;
  }
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (!FlushFileBuffers(handle)) {
    reason = lastReason();
    return false;
  }
  return true;
}

bool syncFileNamed(const std::string& path, int& reason) {
  // Flushing needs write access. Sharing only reads makes this fail while another handle has the
  // file open for writing, so a stream on it must be closed first.
  const HANDLE handle = CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    reason = lastReason();
    return false;
  }
  const bool flushed = FlushFileBuffers(handle) != 0;
  // Read before CloseHandle, which could replace the error.
  if (!flushed)
    reason = lastReason();
  CloseHandle(handle);
  return flushed;
}

// A rename on NTFS is written through (MOVEFILE_WRITE_THROUGH): no folder to
// sync after it.
bool syncFolder(const std::string&, int&) {
  return true;
}

bool linkFile(const std::string& file, const std::string& name, int& reason) {
  // The system takes the new name first, then the existing file. It fails if the name is taken or
  // lies on another volume.
  if (!CreateHardLinkW(wide(name).c_str(), wide(file).c_str(), nullptr)) {
    reason = lastReason();
    return false;
  }
  return true;
}

bool replaceFile(const std::string& from, const std::string& to, int& reason) {
  // MOVEFILE_COPY_ALLOWED is not given, so a move to another volume fails and is never turned into
  // a copy that could stop halfway.
  if (!MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    reason = lastReason();
    return false;
  }
  return true;
}

// The cleanups' paths are UTF-8 in plain characters; a fixed buffer keeps
// these free of allocation.
void removeFileNow(const char* path) {
  wchar_t buffer[32768];
  // A path that does not fit gives 0 and nothing is deleted, so a cut-off name can never hit
  // another file. The -1 has the terminator converted too.
  if (MultiByteToWideChar(CP_UTF8, 0, path, -1, buffer, 32768) > 0)
    DeleteFileW(buffer);
}

void removeEmptyFolderNow(const char* path) {
  wchar_t buffer[32768];
  // RemoveDirectoryW refuses a folder that still holds something.
  if (MultiByteToWideChar(CP_UTF8, 0, path, -1, buffer, 32768) > 0)
    RemoveDirectoryW(buffer);
}

long processId() {
  return static_cast<long>(GetCurrentProcessId());
}

// Answers true only on proof that the process has ended; a doubtful id counts as still running.
bool processGone(long id) {
  if (id <= 0 || id == processId())
    return false;
  const HANDLE process =
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
  // This is the error for an id that no process has. Others, such as access denied, mean that
  // there is one.
  if (!process)
    return GetLastError() == ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  // A process object outlives its process while someone holds a handle to it, so opening it proves
  // nothing and the exit code decides.
  const bool ended = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
  CloseHandle(process);
  return ended;
}

// The user's own temporary folder and the folders of their outputs: what
// lies there is taken as theirs.
bool ownedByUser(const std::string&) {
  return true;
}

// A console's interrupt runs its cleanup on a thread of its own, which
// nothing here holds off.
void holdInterrupts(bool) {}

bool makePrivateFolder(const std::string& parent, const std::string& prefix, std::string& made,
                       int& reason) {
  // Folders under the user's own temporary folder inherit its access list:
  // the user's, the system's and the administrators'.
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::wstring path = wide(parent + "\\" + prefix) + uniqueEnding(attempt);
    if (CreateDirectoryW(path.c_str(), nullptr)) {
      made = utf8(path.c_str());
      return true;
    }
    // A taken name leads to the next attempt; any other error ends the search, and 100 clashes end
    // it with EEXIST.
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
      reason = lastReason();
      return false;
    }
  }
  reason = EEXIST;
  return false;
}

bool mayEnterFolder(const std::string& folder, bool write, int& reason) {
  const DWORD attributes = GetFileAttributesW(wide(folder).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    reason = lastReason();
    return false;
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    reason = ENOTDIR;
    return false;
  }
  if (write && (attributes & FILE_ATTRIBUTE_READONLY)) {
    reason = EACCES;
    return false;
  }
  return true;
}

bool enterFolder(const std::string& folder, int& reason) {
  if (!SetCurrentDirectoryW(wide(folder).c_str())) {
    reason = lastReason();
    return false;
  }
  return true;
}

std::string currentFolder() {
  wchar_t buffer[32768];
  const DWORD length = GetCurrentDirectoryW(32768, buffer);
  return length == 0 || length >= 32768 ? std::string(".") : utf8(buffer);
}

std::string programFile() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0)
      return {};
    // A name that does not fit is cut and the buffer's full size returned, so only a smaller
    // length is a whole name. The buffer grows from 260 to 520, 1040 and so on.
    if (length < buffer.size()) {
      buffer.resize(length);
      return utf8(buffer.c_str());
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string consoleFontFolder() {
  // With no program file known, folderOf("") is "." and the result ".\fonts".
  return folderOf(programFile()) + "\\fonts";
}

// An unset variable and an empty one both give "".
std::string environmentSetting(const char* name) {
  const wchar_t* value = _wgetenv(wide(name).c_str());
  return value ? utf8(value) : "";
}

std::string picturesFolder() {
  return knownFolder(FOLDERID_Pictures);
}

std::string settingsFolder() {
  return knownFolder(FOLDERID_RoamingAppData);
}

void onInterrupt(void (*cleanup)()) {
  // Stored before the handler is registered, so an event cannot reach onControl ahead of its
  // cleanup.
  interruptCleanup = cleanup;
  SetConsoleCtrlHandler(onControl, TRUE);
}

// A desktop program started from Explorer has no standard handles at all.
bool hasHandle(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

void showAnswer(const char* program, const std::string& text) {
  // Output sent to a file or pipe counts as a handle too, so the message box appears only when
  // there is nowhere to write.
  if (hasHandle(STD_OUTPUT_HANDLE)) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
    return;
  }
  MessageBoxW(nullptr, wide(text).c_str(), wide(program).c_str(), MB_OK | MB_ICONINFORMATION);
}

void showFailure(const char* program, const std::string& text) {
  if (hasHandle(STD_ERROR_HANDLE)) {
    std::fputs(text.c_str(), stderr);
    return;
  }
  MessageBoxW(nullptr, wide(text).c_str(), wide(program).c_str(), MB_OK | MB_ICONERROR);
}

bool errorsToTerminal() {
  DWORD mode = 0;
  // The call succeeds only on a console, so redirected errors give false.
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

std::vector<std::string> programArguments(int argc, char** argv) {
  // Only the C library's own arguments are in the code page (main gets a
  // copy of them); any other list (a test's) is UTF-8 already.
  bool own = argc == __argc && argv != nullptr;
  for (int i = 0; own && i < argc; ++i)
    own = argv[i] && __argv[i] && std::strcmp(argv[i], __argv[i]) == 0;
  if (!own)
    return std::vector<std::string>(argv, argv + argc);
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!arguments)
    return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> result;
  for (int i = 0; i < count; ++i)
    result.push_back(utf8(arguments[i]));
  // The list and its strings are one block, so one call frees it, after the strings have been
  // copied.
  LocalFree(arguments);
  return result;
}

// The pointers lead into the strings of text_, so they are taken only once that list is complete,
// and text_ must not change while they are in use. The closing null makes the array end as main's
// argv does.
ProgramArguments::ProgramArguments(int argc, char** argv) : text_(programArguments(argc, argv)) {
  for (std::string& argument : text_)
    pointers_.push_back(argument.data());
  pointers_.push_back(nullptr);
}
