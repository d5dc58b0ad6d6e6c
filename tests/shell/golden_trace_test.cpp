// SPDX-License-Identifier: GPL-2.0-or-later
// The whole show of the project's own content, wait by wait, with the hash of
// the screen and the DAC at each: any change to a pixel, a palette entry or
// the pacing shows here. After a deliberate change, scripts/update-golden.sh
// writes the new trace.
#include <gtest/gtest.h>

#include <sstream>

#include "support/golden_run.h"
#include "support/test_machine.h"

namespace {

TEST(GoldenTrace, TheWholeRunMatchesTheKeptTrace) {
  TempFolder out;
  std::vector<std::string> args = {"--data", ZEBRANIUM_DATA_DIR, "--trace", out.file("t")};
  for (const std::string& arg : goldenRunArguments())
    args.push_back(arg);
  const ProgramRun run = runProgramOfBuild("zebranium-render", args);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string golden = goldenTrace();
  ASSERT_FALSE(golden.empty());
  std::istringstream want(golden);
  std::istringstream got(readFileText(out.file("t")));
  std::string a, b;
  int line = 0;
  while (std::getline(want, a)) {
    ++line;
    ASSERT_TRUE(std::getline(got, b)) << "the run ended before line " << line << ": " << a;
    ASSERT_EQ(b, a) << "first difference at line " << line;
  }
  EXPECT_FALSE(std::getline(got, b)) << "the run waits more than the kept trace: " << b;
}

} // namespace
