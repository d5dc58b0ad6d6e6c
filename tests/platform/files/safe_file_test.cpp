// SPDX-License-Identifier: GPL-2.0-or-later
// A file is written whole or not at all: the old one stays until the new one
// is complete, and nothing is left behind by a failure.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/safe_file.h"
#include "platform/files/write_signals.h"
#include "support/ready_child.h"
#include "support/test_machine.h"

namespace {

// A writer that waits on a FIFO would hang the test: end it instead.
class HangGuard {
public:
  // SIGALRM, left at its default action, ends the whole test program, not just the one test. A
  // process has a single alarm, so a second guard would replace the first one's time.
  explicit HangGuard(unsigned seconds) { alarm(seconds); }
  // Cancels the pending alarm; otherwise it would go off during a later test.
  ~HangGuard() { alarm(0); }
};

// A writer in a child, stopped with its temporary file half written.
pid_t startHalfWriter(const std::string& target) {
  // Declared outside the lambda so that it is still open when the lambda has returned. A local one
  // would be destroyed there, and its temporary file with it.
  SafeFile file;
  return startReadyChild([&] {
    std::string error;
    return file.open(target, error) && file.write("half", 4, error);
  });
}

std::string text(const std::string& path) {
  const std::vector<uint8_t> bytes = readFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// Follows the target through the three steps: open and write leave it alone, commit swaps in the
// new bytes under the old name and mode.
TEST(SafeFile, ReplacesTheTargetOnlyWhenCommitted) {
  TempFolder folder;
  folder.write("out.dat", std::string("old bytes"));
  // 0640 is neither 0600 nor the 0644 that a common umask gives, so a mode taken from a default
  // would show up in the check below.
  chmod(folder.file("out.dat").c_str(), 0640);
  SafeFile file;
  std::string error;
  ASSERT_TRUE(file.open(folder.file("out.dat"), error)) << error;
  ASSERT_TRUE(file.write("new", 3, error)) << error;
  EXPECT_EQ(text(folder.file("out.dat")), "old bytes") << "replaced before the commit";
  ASSERT_TRUE(file.commit(error)) << error;
  EXPECT_EQ(text(folder.file("out.dat")), "new");
  // The temporary file has become the target by now, so a second name here would be a leftover.
  EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"out.dat"});
  struct stat info {};
  ASSERT_EQ(stat(folder.file("out.dat").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u) << "the old file's mode is kept";
}

// Two ways to give up: an explicit cancel over an existing target, then plain destruction with a
// target that did not exist yet.
TEST(SafeFile, CancelAndDestructionLeaveTheOldFileAndNoTemporary) {
  TempFolder folder;
  folder.write("out.dat", std::string("old bytes"));
  std::string error;
  {
    SafeFile file;
    ASSERT_TRUE(file.open(folder.file("out.dat"), error));
    ASSERT_TRUE(file.write("half", 4, error));
    file.cancel();
  }
  {
    // Since new.dat never existed, the list of names below also proves that an uncommitted file
    // does not appear under its target's name.
    SafeFile file;
    ASSERT_TRUE(file.open(folder.file("new.dat"), error));
    ASSERT_TRUE(file.write("half", 4, error));
  } // never committed
  EXPECT_EQ(text(folder.file("out.dat")), "old bytes");
  EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"out.dat"});
}

TEST(SafeFile, AWriteThatRunsOutOfRoomFailsWithTheReasonAndKeepsTheOldFile) {
  TempFolder folder;
  const std::string target = folder.file("out.dat");
  folder.write("out.dat", std::string(100, 'o'));
  // The limit and the ignored signals apply to the whole process, and an unprivileged process
  // cannot raise a lowered hard limit again, so both are confined to a child.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Passing RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. The write fails with
    // EFBIG, the error this test wants to read, only if that signal does not kill the child first.
    ignoreWriteSignals();
    // Soft and hard limit alike: of the 10000 bytes below, the first 4000 fit and the rest do not.
    const rlimit limit{4000, 4000};
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::vector<char> bytes(10000, 'n');
    SafeFile file;
    std::string error;
    // Buffering may put the failure off from write to commit, so either may be the one to fail;
    // the chain stops there and error keeps its reason.
    const bool ok = file.open(target, error) && file.write(bytes.data(), bytes.size(), error) &&
                    file.commit(error);
    // _exit runs no destructors, so file is not cleaned up by going out of scope. The list of
    // names checked by the parent therefore shows that the failing call itself removed the
    // temporary file.
    _exit(!ok && error.find("out.dat: File too large") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child killed by a signal stops the test here, before its exit status is read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write did not fail with the file's name and reason";
  EXPECT_EQ(text(target), std::string(100, 'o'));
  EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"out.dat"});
}

// SIGTERM can be caught, so the child gets to remove its temporary file; the SIGKILL test further
// down covers the writer that cannot.
TEST(SafeFile, AnInterruptedWriterLeavesNoTemporary) {
  TempFolder folder;
  folder.write("out.dat", std::string("old bytes"));
  const pid_t child = startHalfWriter(folder.file("out.dat"));
  ASSERT_GT(child, 0);
  // Two names prove that the signal arrives in the middle of a write; without this the test could
  // pass with nothing to clean up.
  EXPECT_EQ(namesIn(folder.path()).size(), 2u) << "the temporary file stands beside the target";
  kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The cleanup must not turn the signal into an ordinary exit: the parent still sees a death by
  // SIGTERM.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_EQ(text(folder.file("out.dat")), "old bytes");
  EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"out.dat"});
}

TEST(SafeFile, ALinkStaysALinkAndItsFileIsReplaced) {
  TempFolder folder;
  folder.write("real.dat", std::string("old"));
  ASSERT_EQ(symlink("real.dat", folder.file("link.dat").c_str()), 0);
  std::string error;
  ASSERT_TRUE(writeWholeFile(folder.file("link.dat"), "new", 3, error)) << error;
  struct stat info {};
  // lstat looks at the link itself; stat would follow it and report a regular file.
  ASSERT_EQ(lstat(folder.file("link.dat").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(text(folder.file("real.dat")), "new");
}

TEST(SafeFile, RefusalsNameTheFileAndTheReason) {
  TempFolder folder;
  std::filesystem::create_directory(folder.file("sub"));
  std::string error;
  // The target is a folder here; in the next call it is the parent folder that is missing. Both
  // messages are the path as given, a colon and the system's words.
  EXPECT_FALSE(writeWholeFile(folder.file("sub"), "x", 1, error));
  EXPECT_EQ(error, folder.file("sub") + ": Is a directory");
  EXPECT_FALSE(writeWholeFile(folder.file("missing/out.dat"), "x", 1, error));
  EXPECT_EQ(error, folder.file("missing/out.dat") + ": No such file or directory");
  EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"sub"});
}

// Replacing by rename would put a regular file where the FIFO stands and the reader would get
// nothing, so the bytes must go into the FIFO itself.
TEST(SafeFile, AFifoIsWrittenDirectly) {
  TempFolder folder;
  const std::string fifo = folder.file("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The reader is there first: a FIFO nobody reads is refused.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string error;
    _exit(writeWholeFile(fifo, "through", 7, error) ? 0 : 1);
  }
  int status = 0;
  // Waiting before reading cannot lock up: seven bytes fit in the pipe's buffer, and the parent's
  // open reader keeps them there after the child has ended.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  char got[16] = {};
  const ssize_t n = read(reader, got, sizeof got);
  close(reader);
  // read gives -1 on failure; cast to size_t that would be a huge length, so anything not above 0
  // counts as an empty text.
  EXPECT_EQ(std::string(got, n > 0 ? static_cast<size_t>(n) : 0), "through");
  EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"pipe"});
}

// Each odd target under one rule: what is written where, or the refusal
// with its words, and nothing left beside it.
TEST(SafeFile, OddTargetsOneRule) {
  TempFolder folder;
  folder.write("protected.dat", std::string("old"));
  // Renaming over a file needs write permission on its folder, not on the file, so a read-only
  // target has to be refused by looking at its mode.
  chmod(folder.file("protected.dat").c_str(), 0444);
  // Opening a FIFO for writing normally waits until someone reads it; this one has no reader.
  ASSERT_EQ(mkfifo(folder.file("unread").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(folder.file("protected-fifo").c_str(), 0400), 0);
  std::filesystem::create_directory(folder.file("sub"));
  // A relative link is resolved from the folder the link stands in. The folder sub exists and
  // made.dat does not, so the write has to create it there.
  ASSERT_EQ(symlink("sub/made.dat", folder.file("dangling.dat").c_str()), 0);
  // Two steps to the same file: chain.dat, dangling.dat, sub/made.dat.
  ASSERT_EQ(symlink("dangling.dat", folder.file("chain.dat").c_str()), 0);
  ASSERT_EQ(symlink(folder.file("sub/absolute.dat").c_str(), folder.file("absolute.dat").c_str()),
            0);
  ASSERT_EQ(symlink("protected.dat", folder.file("to-protected.dat").c_str()), 0);
  // Each link names the other, so following them never reaches a file.
  ASSERT_EQ(symlink("loop-b", folder.file("loop-a").c_str()), 0);
  ASSERT_EQ(symlink("loop-a", folder.file("loop-b").c_str()), 0);
  ASSERT_EQ(symlink("nowhere/x.dat", folder.file("no-folder.dat").c_str()), 0);
  const struct {
    const char* target;
    const char* error;  // after "PATH: "; "" when written
    const char* writes; // the file that gets the bytes when written
  } table[] = {
      {"protected.dat", "write-protected", ""},
      {"to-protected.dat", "write-protected", ""},
      {"protected-fifo", "write-protected", ""},
      {"unread", "a FIFO with no reader yet", ""},
      {"dangling.dat", "", "sub/made.dat"},
      {"chain.dat", "", "sub/made.dat"},
      {"absolute.dat", "", "sub/absolute.dat"},
      {"loop-a", "Too many levels of symbolic links", ""},
      {"no-folder.dat", "No such file or directory", ""},
  };
  // Taken after the setup. Refused rows add nothing and written rows are undone at the end of
  // their pass, so the folder must match this list again after the loop.
  const std::vector<std::string> before = namesIn(folder.path());
  for (const auto& row : table) {
    SCOPED_TRACE(row.target);
    // One guard for each row, cancelled when the row ends, also by continue.
    const HangGuard guard(10);
    std::string error;
    const bool written = writeWholeFile(folder.file(row.target), "new", 3, error);
    EXPECT_EQ(written, *row.error == '\0') << error;
    if (*row.error != '\0') {
      // The message names the path the caller gave, even where the refusal concerns the file
      // behind a link.
      EXPECT_EQ(error, folder.file(row.target) + ": " + row.error);
      continue;
    }
    EXPECT_EQ(text(folder.file(row.writes)), "new");
    struct stat info {};
    ASSERT_EQ(lstat(folder.file(row.target).c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays a link";
    // Puts the target back to missing: chain.dat and dangling.dat lead to the same file, and each
    // must find it absent.
    std::filesystem::remove(folder.file(row.writes));
  }
  EXPECT_EQ(text(folder.file("protected.dat")), "old");
  EXPECT_EQ(namesIn(folder.path()), before);
  EXPECT_EQ(namesIn(folder.file("sub")), std::vector<std::string>{});
}

// Temporary files carry the writer's process id; one that a killed writer
// left is removed by the next writer in that folder, unless its process
// lives, it belongs to someone else or its name is not one of ours.
TEST(SafeFile, ALeftoverOfAKilledWriterIsReclaimed) {
  TempFolder folder;
  folder.write("out.dat", std::string("old"));
  const pid_t child = startHalfWriter(folder.file("out.dat"));
  ASSERT_GT(child, 0);
  // SIGKILL cannot be caught, so no cleanup runs and the temporary file stays.
  kill(child, SIGKILL);
  // Reaping is needed for the reclaim: until then the dead child is a zombie and its process id
  // still counts as in use.
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  std::vector<std::string> names = namesIn(folder.path());
  ASSERT_EQ(names.size(), 2u);
  const std::string left = names[0] == "out.dat" ? names[1] : names[0];
  // The name is a dot, the target's name, the process id and a suffix, parted by dots. rfind with
  // position 0 tests for a prefix.
  EXPECT_EQ(left.rfind(".out.dat." + std::to_string(child) + ".", 0), 0u) << left;

  // Beside it: a live process's file, another user's, names not made so.
  const std::string alive = ".other.dat." + std::to_string(getppid()) + ".AbC123";
  // Each name breaks the pattern in one place: an id that is not a number, a suffix of five
  // characters instead of six, no leading dot.
  const std::string notOurs[] = {".other.dat.12x.AbC123",
                                 ".other.dat." + std::to_string(child) + ".AbC12",
                                 "other.dat." + std::to_string(child) + ".AbC123"};
  folder.write(alive, std::string("live"));
  for (const std::string& name : notOurs)
    folder.write(name, std::string("not ours"));
  // Well formed and with the dead child's id, so nothing but its owner can spare it.
  const std::string foreign = ".foreign.dat." + std::to_string(child) + ".AbC123";
  folder.write(foreign, std::string("someone else's"));
  const bool asRoot = geteuid() == 0;
  // Changing the owner takes root. For other users the file stays their own, so it is reclaimed
  // and not expected in the list below.
  if (asRoot) {
    ASSERT_EQ(chown(folder.file(foreign).c_str(), 65534, 65534), 0);
  }

  std::string error;
  // A different target from the killed writer's: the leftover is found by folder, not by the name
  // now being written.
  ASSERT_TRUE(writeWholeFile(folder.file("new.dat"), "new", 3, error)) << error;
  std::vector<std::string> expected = {alive, "new.dat", "out.dat"};
  expected.insert(expected.end(), std::begin(notOurs), std::end(notOurs));
  if (asRoot)
    expected.push_back(foreign);
  // namesIn gives its names sorted, so the expected list has to be sorted for the comparison.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(namesIn(folder.path()), expected);
  EXPECT_EQ(text(folder.file("out.dat")), "old");
}

// Files replaced together: a rename that fails puts back every target
// replaced before it, and nothing is left.
TEST(SafeFile, FilesReplacedTogetherComeBackTogetherOnAFailure) {
  TempFolder folder;
  folder.write("five.dat", std::string("old five"));
  folder.write("six.dat", std::string("old six"));
  SafeFile five, six;
  std::string error;
  // Both files are fully written before either is committed, so the failure below comes from the
  // commit alone.
  ASSERT_TRUE(five.open(folder.file("five.dat"), error) && five.write("new five", 8, error));
  ASSERT_TRUE(six.open(folder.file("six.dat"), error) && six.write("new six", 7, error));
  // Between the writes and the renames, a folder with something in it takes
  // six's place: no file can be renamed over it.
  std::filesystem::remove(folder.file("six.dat"));
  std::filesystem::create_directories(folder.file("six.dat/inside"));
  // five comes first in the list and six is the one that cannot be renamed, so five has to be
  // brought back.
  EXPECT_FALSE(commitTogether({&five, &six}, error));
  // Only the path is fixed; the system's words after it are left open.
  EXPECT_EQ(error.rfind(folder.file("six.dat") + ": ", 0), 0u) << error;
  EXPECT_EQ(text(folder.file("five.dat")), "old five");
  EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"five.dat", "six.dat"}));

  std::filesystem::remove_all(folder.file("six.dat"));
  // New objects, so the second round does not depend on the state a failed commit leaves in five
  // and six.
  SafeFile again5, again6;
  ASSERT_TRUE(again5.open(folder.file("five.dat"), error) && again5.write("new five", 8, error));
  ASSERT_TRUE(again6.open(folder.file("six.dat"), error) && again6.write("new six", 7, error));
  ASSERT_TRUE(commitTogether({&again5, &again6}, error)) << error;
  EXPECT_EQ(text(folder.file("five.dat")), "new five");
  EXPECT_EQ(text(folder.file("six.dat")), "new six");
  // A commit that succeeds must also clear away whatever it kept for putting the old files back.
  EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"five.dat", "six.dat"}));
}

} // namespace
