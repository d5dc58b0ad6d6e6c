// SPDX-License-Identifier: GPL-2.0-or-later
// The operating-system calls, the same on every system: built for Linux and
// for Windows, where Wine runs them.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/files/os_calls.h"
#include "platform/files/safe_file.h"
#include "platform/pc/pc.h"
#include "support/test_machine.h"

namespace {

std::string readAll(std::FILE* file) {
  std::string text;
  char buffer[256];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    text.append(buffer, got);
  std::fclose(file);
  return text;
}

void writeText(const std::string& path, const std::string& text) {
  std::FILE* file = openFile(path, "wb");
  ASSERT_NE(file, nullptr) << path;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

} // namespace

// A name beyond ASCII reaches the file system as its UTF-8 bytes say, both
// ways: what one call makes, the others find under the same name.
TEST(OsCalls, AUtf8NameIsOneFileForEveryCall) {
  TempFolder folder;
  const std::string path = folder.path() + "/Zebra \xC3\xBC\xC3\xA9 \xE2\x98\x85.dat";
  std::string error;
  ASSERT_TRUE(writeWholeFile(path, "stripes", 7, error)) << error;
  EXPECT_EQ(pathKind(path), PathKind::File);
  bool notRegular = true;
  int reason = -1;
  std::FILE* file = openRegularFile(path, notRegular, reason);
  ASSERT_NE(file, nullptr) << std::strerror(reason);
  EXPECT_EQ(readAll(file), "stripes");
  // The show's own reader opens it through the same call.
  const char* why = nullptr;
  file = fileOpenRead(path.c_str(), why);
  ASSERT_NE(file, nullptr) << why;
  EXPECT_EQ(readAll(file), "stripes");
  // And the standard library names it the same way (as UTF-8, not as the
  // system's code page).
  bool listed = false;
  for (const auto& entry : std::filesystem::directory_iterator(pathOf(folder.path())))
    listed |= entry.path().filename() == pathOf("Zebra \xC3\xBC\xC3\xA9 \xE2\x98\x85.dat");
  EXPECT_TRUE(listed);
}

TEST(OsCalls, KindsOfPathAndTheirRefusals) {
  TempFolder folder;
  const std::string file = folder.file("plain");
  writeText(file, "x");
  EXPECT_EQ(pathKind(file), PathKind::File);
  EXPECT_EQ(pathKind(folder.path()), PathKind::Folder);
  EXPECT_EQ(pathKind(folder.file("none")), PathKind::Missing);
  EXPECT_FALSE(isSymbolicLink(file));
  EXPECT_EQ(linkedFile(file), file);

  bool notRegular = false;
  int reason = 0;
  EXPECT_EQ(openRegularFile(folder.path(), notRegular, reason), nullptr);
  EXPECT_TRUE(notRegular) << "a folder is refused as not a regular file";
  EXPECT_EQ(openRegularFile(folder.file("none"), notRegular, reason), nullptr);
  EXPECT_FALSE(notRegular);
  EXPECT_EQ(reason, ENOENT);

  EXPECT_TRUE(mayEnterFolder(folder.path(), true, reason));
  EXPECT_FALSE(mayEnterFolder(folder.file("none"), false, reason));
  EXPECT_EQ(reason, ENOENT);
}

// The pieces of safe writing: a new file beside the target, flushed, then
// renamed over it in one step; the target keeps its name and nothing else
// is left beside it.
TEST(OsCalls, AFileBesideTheTargetReplacesIt) {
  TempFolder folder;
  const std::string target = folder.file("title1.dat");
  writeText(target, "old");
  std::string made;
  int reason = 0;
  std::FILE* file = createFileBeside(target, made, reason);
  ASSERT_NE(file, nullptr) << std::strerror(reason);
  EXPECT_EQ(pathOf(made).parent_path(), pathOf(target).parent_path());
  EXPECT_NE(made, target);
  std::fputs("new", file);
  ASSERT_TRUE(syncFile(file, reason)) << std::strerror(reason);
  std::fclose(file);
  ASSERT_TRUE(replaceFile(made, target, reason)) << std::strerror(reason);
  bool notRegular = false;
  file = openRegularFile(target, notRegular, reason);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(readAll(file), "new");
  EXPECT_EQ(pathKind(made), PathKind::Missing);
  int count = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator(pathOf(folder.path())))
    ++count;
  EXPECT_EQ(count, 1);
}

TEST(OsCalls, PrivateFoldersAndFilesAreNewEachTime) {
  TempFolder folder;
  std::string first;
  std::string second;
  int reason = 0;
  ASSERT_TRUE(makePrivateFolder(folder.path(), "zebranium-version-", first, reason));
  ASSERT_TRUE(makePrivateFolder(folder.path(), "zebranium-version-", second, reason));
  EXPECT_NE(first, second);
  EXPECT_EQ(pathKind(first), PathKind::Folder);
  EXPECT_EQ(pathOf(first).filename().string().rfind("zebranium-version-", 0), 0u);

  const std::string laid = first + "/demo.s3m";
  std::FILE* file = createPrivateFile(laid, reason);
  ASSERT_NE(file, nullptr) << std::strerror(reason);
  std::fclose(file);
  EXPECT_EQ(createPrivateFile(laid, reason), nullptr) << "a file already there is never taken over";
  EXPECT_EQ(reason, EEXIST);

  // What an interrupt's cleanup does: the file, then the folder emptied.
  removeFileNow(laid.c_str());
  removeEmptyFolderNow(first.c_str());
  EXPECT_EQ(pathKind(first), PathKind::Missing);
}

TEST(OsCalls, TheProgramKnowsItsOwnFileAndFolder) {
  const std::filesystem::path self = pathOf(programFile());
  ASSERT_FALSE(self.empty());
  EXPECT_EQ(self.stem().string(), "test_platform");
  EXPECT_EQ(pathKind(programFile()), PathKind::File);
  EXPECT_EQ(pathKind(currentFolder()), PathKind::Folder);
  TempFolder folder;
  {
    const std::string before = currentFolder();
    int reason = 0;
    ASSERT_TRUE(enterFolder(folder.path(), reason)) << std::strerror(reason);
    EXPECT_EQ(pathOf(currentFolder()), std::filesystem::canonical(pathOf(folder.path())));
    ASSERT_TRUE(enterFolder(before, reason));
  }
}
