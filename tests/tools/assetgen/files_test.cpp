// SPDX-License-Identifier: GPL-2.0-or-later
// The generator program: the ten files, byte for byte the same on every run.
#include <gtest/gtest.h>

#include "support/generated_assets.h"
#include "support/test_machine.h"

namespace {

// Runs the generator as a separate program and compares its files with each other, with the bytes
// the library makes in-process and with the build's data folder. Every comparison walks this one
// list, so a file missing from it goes unchecked.
const char* const NAMES[] = {"title1.dat", "title2.dat", "title3.dat",  "title4.dat", "title5.dat",
                             "title6.dat", "title7.dat", "level01.bi2", "keys.dat",   "demo.s3m"};

TEST(AssetGenerator, TwoRunsWriteTheSameTenFiles) {
  TempFolder first;
  TempFolder second;
  ASSERT_EQ(runProgramOfBuild("zebranium-assetgen", {first.path()}).status, 0);
  ASSERT_EQ(runProgramOfBuild("zebranium-assetgen", {second.path()}).status, 0);
  for (const char* name : NAMES) {
    const auto a = readFileBytes(first.file(name));
    // Two empty results would compare equal, so emptiness has to fail first.
    ASSERT_FALSE(a.empty()) << name;
    EXPECT_EQ(a, readFileBytes(second.file(name))) << name;
    // And the library makes the same bytes in-process.
    EXPECT_EQ(a, generatedFile(name)) << name;
  }
}

TEST(AssetGenerator, TheBuildsDataFolderHoldsTheGeneratedFiles) {
  for (const char* name : NAMES)
    EXPECT_EQ(readFileBytes(std::string(ZEBRANIUM_DATA_DIR) + "/" + name), generatedFile(name))
        << name;
}

TEST(AssetGenerator, RefusesAFolderItCannotWrite) {
  const ProgramRun run = runProgramOfBuild("zebranium-assetgen", {"/nonexistent/folder"});
  // Status 1 stands for a folder that can't be written, with the first file's path in the message;
  // 2 stands for missing arguments.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("/nonexistent/folder/title1.dat"), std::string::npos) << run.err;
  const ProgramRun bare = runProgramOfBuild("zebranium-assetgen", {});
  EXPECT_EQ(bare.status, 2);
  EXPECT_NE(bare.err.find("usage"), std::string::npos);
}

} // namespace
