// SPDX-License-Identifier: GPL-2.0-or-later
// An input read whole: up to its limit and no further, from a regular file
// only, with the file's name and the reason when it cannot be.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_machine.h"
#include "tools/common/whole_file.h"

namespace {

TEST(WholeFile, ReadsUpToItsLimitAndRefusesABytePast) {
  TempFolder folder;
  struct Case {
    size_t bytes;
    size_t limit;
    bool read;
  };
  // Around the reader's own chunk of 64 KiB too.
  const Case cases[] = {{0, 10, true},          {10, 10, true},         {11, 10, false},
                        {65536, 65536, true},   {65537, 65536, false},  {65536, 65535, false},
                        {200000, 300000, true}, {200000, 199999, false}};
  for (const Case& k : cases) {
    std::vector<uint8_t> content(k.bytes);
    for (size_t i = 0; i < content.size(); ++i)
      content[i] = static_cast<uint8_t>(i * 7 + 3);
    folder.write("input", content);
    std::vector<uint8_t> bytes{1, 2, 3};
    std::string error;
    const bool read = readWholeFile(folder.file("input"), k.limit, bytes, error);
    EXPECT_EQ(read, k.read) << k.bytes << " of " << k.limit;
    if (k.read) {
      EXPECT_EQ(bytes, content);
    } else {
      EXPECT_TRUE(bytes.empty());
      EXPECT_EQ(error,
                folder.file("input") + ": larger than " + std::to_string(k.limit) + " bytes");
    }
  }
}

TEST(WholeFile, NamesTheFileAndTheReason) {
  TempFolder folder;
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_FALSE(readWholeFile(folder.file("none"), 100, bytes, error));
  EXPECT_EQ(error, folder.file("none") + ": No such file or directory");
  EXPECT_FALSE(readWholeFile("/dev/zero", 100, bytes, error));
  EXPECT_EQ(error, "/dev/zero: not a regular file");
  EXPECT_FALSE(readWholeFile(folder.path(), 100, bytes, error));
  EXPECT_EQ(error, folder.path() + ": not a regular file");
}

} // namespace
