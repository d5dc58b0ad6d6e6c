// SPDX-License-Identifier: GPL-2.0-or-later
// The private folder a version zip is laid in, when each step of laying it
// fails in turn (the fault shim fails the Nth write, sync, close or rename
// under the temporary folder): the runner stops with the file, the reason
// and status 2, and the folder is gone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/program_faults.h"
#include "support/test_machine.h"
#include "support/zip_builder.h"

namespace {

const char* reasonOf(const std::string& call) {
  return call == "write" ? "No space left on device" : "Input/output error";
}

class VersionFolderFaults : public testing::TestWithParam<std::string> {
protected:
  void SetUp() override {
    if (!faultShimWorks())
      GTEST_SKIP() << "the fault shim cannot be preloaded beside AddressSanitizer's runtime";
    in.write("version.zip", buildZip({zipEntry("keys.dat", {'s', 'q', 'q', 'q'}),
                                      zipEntry("title3.dat", std::vector<uint8_t>(5000, 7))}));
  }

  FaultyRun runFailing(long at) const {
    FaultSetup setup;
    setup.fault = WriteFault::InjectedCall;
    setup.injectCall = GetParam();
    setup.injectAt = at;
    setup.injectUnder = {temporary.path()};
    setup.environment = {"TMPDIR=" + temporary.path()};
    return runWithWriteFault(
        "zebranium-render",
        {"--data", in.file("version.zip"), "--keys", "pgdn@0.2,enter@0.4", "--until", "1"}, setup);
  }

  TempFolder in;
  TempFolder temporary;
};

TEST_P(VersionFolderFaults, EveryStepThatFailsStopsTheRunAndLeavesNoFolder) {
  const FaultyRun counted = runFailing(0);
  ASSERT_EQ(counted.status, 3) << counted.err;
  ASSERT_GE(counted.calls, 0) << counted.err;
  EXPECT_TRUE(folderNames(temporary.path()).empty());
  // The show's ten files, each written with one write and its flush and
  // closed; nothing is synced or renamed there (a folder made again at every
  // start).
  if (GetParam() == "write" || GetParam() == "close")
    EXPECT_GE(counted.calls, 10);
  else
    EXPECT_EQ(counted.calls, 0);
  for (long at = 1; at <= counted.calls; ++at) {
    SCOPED_TRACE(GetParam() + " " + std::to_string(at) + " of " + std::to_string(counted.calls));
    const FaultyRun run = runFailing(at);
    ASSERT_TRUE(run.injected);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.err.rfind("zebranium-render: --data " + in.file("version.zip") + ": " +
                                temporary.path() + "/zebranium-version-",
                            0),
              0u)
        << run.err;
    EXPECT_NE(run.err.find(std::string(": ") + reasonOf(GetParam())), std::string::npos) << run.err;
    EXPECT_TRUE(folderNames(temporary.path()).empty()) << "the laid folder is left";
  }
}

std::string callName(const testing::TestParamInfo<std::string>& call) {
  return call.param;
}

INSTANTIATE_TEST_SUITE_P(EachCall, VersionFolderFaults,
                         testing::ValuesIn(std::vector<std::string>(std::begin(INJECTED_CALLS),
                                                                    std::end(INJECTED_CALLS))),
                         callName);

} // namespace
