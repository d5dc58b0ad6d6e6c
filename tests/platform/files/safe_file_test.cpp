// SPDX-License-Identifier: GPL-2.0-or-later
// A file is written whole or not at all: the old one stays until the new one
// is complete, and nothing is left behind by a failure.
#include <gtest/gtest.h>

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
#include "support/test_machine.h"

namespace {

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string text(const std::string& path) {
  const std::vector<uint8_t> bytes = readFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

TEST(SafeFile, ReplacesTheTargetOnlyWhenCommitted) {
  TempFolder folder;
  folder.write("out.dat", std::string("old bytes"));
  chmod(folder.file("out.dat").c_str(), 0640);
  SafeFile file;
  std::string error;
  ASSERT_TRUE(file.open(folder.file("out.dat"), error)) << error;
  ASSERT_TRUE(file.write("new", 3, error)) << error;
  EXPECT_EQ(text(folder.file("out.dat")), "old bytes") << "replaced before the commit";
  ASSERT_TRUE(file.commit(error)) << error;
  EXPECT_EQ(text(folder.file("out.dat")), "new");
  EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"out.dat"});
  struct stat info {};
  ASSERT_EQ(stat(folder.file("out.dat").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u) << "the old file's mode is kept";
}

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
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4000, 4000};
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::vector<char> bytes(10000, 'n');
    SafeFile file;
    std::string error;
    const bool ok = file.open(target, error) && file.write(bytes.data(), bytes.size(), error) &&
                    file.commit(error);
    _exit(!ok && error.find("out.dat: File too large") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write did not fail with the file's name and reason";
  EXPECT_EQ(text(target), std::string(100, 'o'));
  EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"out.dat"});
}

TEST(SafeFile, AnInterruptedWriterLeavesNoTemporary) {
  TempFolder folder;
  folder.write("out.dat", std::string("old bytes"));
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SafeFile file;
    std::string error;
    if (!file.open(folder.file("out.dat"), error) || !file.write("half", 4, error))
      _exit(1);
    const char go = 1;
    if (write(ready[1], &go, 1) != 1)
      _exit(1);
    for (;;)
      pause();
  }
  char go = 0;
  ASSERT_EQ(read(ready[0], &go, 1), 1);
  EXPECT_EQ(namesIn(folder.path()).size(), 2u) << "the temporary file stands beside the target";
  kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_EQ(text(folder.file("out.dat")), "old bytes");
  EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"out.dat"});
  close(ready[0]);
  close(ready[1]);
}

TEST(SafeFile, ALinkStaysALinkAndItsFileIsReplaced) {
  TempFolder folder;
  folder.write("real.dat", std::string("old"));
  ASSERT_EQ(symlink("real.dat", folder.file("link.dat").c_str()), 0);
  std::string error;
  ASSERT_TRUE(writeWholeFile(folder.file("link.dat"), "new", 3, error)) << error;
  struct stat info {};
  ASSERT_EQ(lstat(folder.file("link.dat").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(text(folder.file("real.dat")), "new");
}

TEST(SafeFile, RefusalsNameTheFileAndTheReason) {
  TempFolder folder;
  std::filesystem::create_directory(folder.file("sub"));
  std::string error;
  EXPECT_FALSE(writeWholeFile(folder.file("sub"), "x", 1, error));
  EXPECT_EQ(error, folder.file("sub") + ": Is a directory");
  EXPECT_FALSE(writeWholeFile(folder.file("missing/out.dat"), "x", 1, error));
  EXPECT_EQ(error, folder.file("missing/out.dat") + ": No such file or directory");
  EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"sub"});
}

TEST(SafeFile, AFifoIsWrittenDirectly) {
  TempFolder folder;
  const std::string fifo = folder.file("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string error;
    _exit(writeWholeFile(fifo, "through", 7, error) ? 0 : 1);
  }
  FILE* reader = std::fopen(fifo.c_str(), "rb");
  ASSERT_NE(reader, nullptr);
  char got[16] = {};
  const size_t n = std::fread(got, 1, sizeof got, reader);
  std::fclose(reader);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(std::string(got, n), "through");
  EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"pipe"});
}

} // namespace
