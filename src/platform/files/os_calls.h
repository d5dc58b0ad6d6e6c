// SPDX-License-Identifier: GPL-2.0-or-later
// The few calls into the operating system that the platform makes, with one
// implementation for POSIX systems (os_calls_posix.cpp) and one for Windows
// (os_calls_windows.cpp). Paths are UTF-8 on both; a failure gives an errno
// value, so that every host words it the same (std::strerror).
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// A UTF-8 path as the standard library's path, and back. Its narrow strings
// would be taken byte for byte on Windows, so everything goes through these.
inline std::filesystem::path pathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string textOf(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

enum class PathKind { Missing, File, Folder, Other };

// What the path names, following symbolic links; Other is a FIFO, a device
// or a socket.
PathKind pathKind(const std::string& path);
// Whether the path itself is a symbolic link.
bool isSymbolicLink(const std::string& path);
// The file a symbolic link leads to, or the path itself.
std::string linkedFile(const std::string& path);
// The end of the chain of symbolic links from path (path itself when it is
// none): the file a rename must replace so that each link stays a link,
// whether that file exists yet or not. False (ELOOP) for a chain without end.
bool fileBehindLinks(const std::string& path, std::string& file, int& reason);
// Whether the user may not write the file: for root (who may write
// anything) one that nobody may write, as editors hold it; on Windows one
// marked read-only.
bool writeProtected(const std::string& path);

// Opens a file by its UTF-8 name, as std::fopen does.
std::FILE* openFile(const std::string& path, const char* mode);
// Opens a file for reading only when it is a regular file, never waiting on
// a FIFO; notRegular tells that refusal from the others (reason then 0).
std::FILE* openRegularFile(const std::string& path, bool& notRegular, int& reason);
// Creates a file that must not exist yet, readable by its owner only.
std::FILE* createPrivateFile(const std::string& path, int& reason);
// Opens a FIFO or a device for writing as it is, without waiting for a
// reader: noReader (reason then 0) when a FIFO has none.
std::FILE* openDirectOutput(const std::string& path, bool& noReader, int& reason);
// Creates a new file of a unique name beside target, for writing
// (".NAME.PID.XXXXXX", PID this process's id): the target's permissions when
// it exists, else a new file's, always writable by its owner.
std::FILE* createFileBeside(const std::string& target, std::string& made, int& reason);
// Flushes the stream and its file to the disk.
bool syncFile(std::FILE* file, int& reason);
// The same for a closed file, by its name (one a library wrote).
bool syncFileNamed(const std::string& path, int& reason);
// The folder's entries to the disk, after a rename in it; true where the
// file system keeps nothing of the kind to sync.
bool syncFolder(const std::string& folder, int& reason);
// A second name for a file (a hard link); false where the file system has
// none.
bool linkFile(const std::string& file, const std::string& name, int& reason);
// Renames from over to, replacing it in one step.
bool replaceFile(const std::string& from, const std::string& to, int& reason);
// Only what an interrupt's cleanup may do: no allocation, no locks.
void removeFileNow(const char* path);
void removeEmptyFolderNow(const char* path);

// A new folder under parent, named prefix and six more characters, that only
// its owner may enter.
bool makePrivateFolder(const std::string& parent, const std::string& prefix, std::string& made,
                       int& reason);
// Whether the folder may be entered (and with write, written in).
bool mayEnterFolder(const std::string& folder, bool write, int& reason);
bool enterFolder(const std::string& folder, int& reason);

// The current folder; "." when it cannot be told.
std::string currentFolder();
// The running program's own file; "" when it cannot be told.
std::string programFile();
// Where the console fonts are: Debian's folder, or one beside the programs
// on a system that has none.
std::string consoleFontFolder();
// The setting of an environment variable; "" when unset.
std::string environmentSetting(const char* name);
// The user's pictures folder; "" when there is none.
std::string picturesFolder();
// The folder where the user's programs keep their settings; "" when there
// is none to be found.
std::string settingsFolder();

// This process's id; whether the process of that id is gone (one that lives,
// or that cannot be asked about, is taken as alive); whether the file or
// folder (not followed when a link) belongs to the user running this one.
long processId();
bool processGone(long id);
bool ownedByUser(const std::string& path);

// Holds off the interrupts that end the process (while files are renamed
// together), and lets them come again.
void holdInterrupts(bool hold);

// Runs cleanup when an interrupt (a terminal's or a console's, a request to
// end) ends the process, once, before the process ends as it would have
// without it. Interrupts the process ignores stay ignored.
void onInterrupt(void (*cleanup)());

// Shows a program's answer (its usage, its version) on standard output, or
// in a message box when a desktop program started without a console has
// none.
void showAnswer(const char* program, const std::string& text);

// Says why a program stops before it has a window of its own: on standard
// error, or in a message box when a desktop program has none.
void showFailure(const char* program, const std::string& text);

// Whether standard error goes to a terminal (or a console).
bool errorsToTerminal();
// The program's arguments in UTF-8 (on Windows, main's own argv is read
// anew from the wide command line rather than in the code page), as argc
// and argv for the code that takes them.
std::vector<std::string> programArguments(int argc, char** argv);
class ProgramArguments {
public:
  ProgramArguments(int argc, char** argv);
  int count() const { return static_cast<int>(text_.size()); }
  char** values() { return pointers_.data(); }

private:
  std::vector<std::string> text_;
  std::vector<char*> pointers_;
};
