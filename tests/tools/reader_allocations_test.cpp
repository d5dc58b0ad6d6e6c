// SPDX-License-Identifier: GPL-2.0-or-later
// Every reader of the programs' inputs when an allocation fails while it
// reads, one allocation after another (the fault shim fails the Nth from
// the opening of the input to the opening of what the program reads after
// it): the program goes on as if nothing happened, or ends with a line
// saying that memory ran out, its status and nothing left behind; it never
// dies of it, and never blames the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/program_faults.h"
#include "support/test_machine.h"
#include "support/test_pictures.h"
#include "support/zip_builder.h"

namespace {

struct ReaderRow {
  std::string what;
  std::string program;
  std::vector<std::string> args; // "IN" for the inputs' folder, "OUT" for the output's
  std::string input;             // the file whose opening starts the count
  std::string next;              // how the name of the file whose opening ends it starts
  std::string output;            // the file written in OUT, "" for none
  int status;                    // the status of a run that goes on
};

const std::string NO_SOUND = "pgdn@0.2,enter@0.4";

const std::vector<ReaderRow>& readerRows() {
  static const std::vector<ReaderRow> rows = {
      // A tool's reading and converting, to the making of its output's
      // temporary file.
      {"png picture",
       "zebranium-picture",
       {"IN/in.png", "OUT/t.dat"},
       "in.png",
       ".t.dat.",
       "t.dat",
       0},
      {"jpeg picture",
       "zebranium-picture",
       {"IN/in.jpg", "OUT/t.dat"},
       "in.jpg",
       ".t.dat.",
       "t.dat",
       0},
      {"obj model", "zebranium-scene", {"IN/in.obj", "OUT/t.bi2"}, "in.obj", ".t.bi2.", "t.bi2", 0},
      // The runner's readers: the version zip and the private folder laid
      // from it, then the show's own, one at a time.
      {"version zip",
       "zebranium-render",
       {"--data", "IN/version.zip", "--keys", NO_SOUND, "--until", "1"},
       "version.zip",
       "demo.s3m",
       "",
       3},
      {"module",
       "zebranium-render",
       {"--data", "IN/show", "--keys", NO_SOUND, "--until", "1"},
       "demo.s3m",
       "title1.dat",
       "",
       3},
      {"title pictures",
       "zebranium-render",
       {"--data", "IN/show", "--keys", NO_SOUND, "--until", "1"},
       "title1.dat",
       "level01.bi2",
       "",
       3},
      {"scene",
       "zebranium-render",
       {"--data", "IN/show", "--keys", NO_SOUND, "--until", "60"},
       "level01.bi2",
       "keys.dat",
       "",
       3},
  };
  return rows;
}

std::vector<std::string> readerNames() {
  std::vector<std::string> names;
  for (const ReaderRow& row : readerRows())
    names.push_back(row.what);
  return names;
}

std::string nameOfReaderCase(const testing::TestParamInfo<std::string>& info) {
  return caseName(info.param);
}

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The allocations to fail: each of the first 40, then 30 spread over the
// rest, and the last.
std::vector<long> chosenCalls(long count) {
  std::vector<long> chosen;
  for (long n = 1; n <= count && n <= 40; ++n)
    chosen.push_back(n);
  for (int i = 1; i <= 30 && count > 40; ++i)
    chosen.push_back(40 + (count - 40) * i / 30);
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  return chosen;
}

class ReaderAllocations : public testing::TestWithParam<std::string> {
protected:
  void SetUp() override {
    if (!faultShimWorks())
      GTEST_SKIP() << "the fault shim cannot be preloaded beside AddressSanitizer's runtime";
    for (const ReaderRow& r : readerRows())
      if (r.what == GetParam())
        row = r;
    writeRgbaPng(in.file("in.png"), photographLikePicture(96, 64));
    writeJpeg(in.file("in.jpg"), photographLikePicture(96, 64), 90);
    in.write("in.obj", std::string("v 0 0 -5\nv 1 0 -5\nv 0 1 -5\nv 1 1 -5\nf 1 2 3\nf 2 4 3\n"));
    in.write("version.zip", buildZip({zipEntry("keys.dat", {'s', 'q', 'q', 'q'})}));
    std::filesystem::copy(ZEBRANIUM_DATA_DIR, in.file("show"));
  }

  std::vector<std::string> argsOf() const {
    std::vector<std::string> args;
    for (std::string a : row.args) {
      if (a.rfind("IN", 0) == 0)
        a = in.path() + a.substr(2);
      else if (a.rfind("OUT", 0) == 0)
        a = out.path() + a.substr(3);
      args.push_back(a);
    }
    return args;
  }

  FaultyRun runFailing(long at) const {
    FaultSetup setup;
    setup.fault = WriteFault::InjectedCall;
    setup.injectCall = "malloc";
    setup.injectAt = at;
    setup.injectAfter = row.input;
    setup.injectUntil = row.next;
    // The laid folder's leftovers, if any, show in a temporary folder of
    // the run's own. One thread for the quantiser: libgomp ends the program
    // on its own words ("Thread creation failed") when a thread's memory
    // cannot be had.
    setup.environment = {"TMPDIR=" + temporary.path(), "OMP_NUM_THREADS=1"};
    return runWithWriteFault(row.program, argsOf(), setup);
  }

  ReaderRow row;
  TempFolder in;
  TempFolder out;
  TempFolder temporary;
};

TEST_P(ReaderAllocations, AFailedAllocationIsSaidOrMadeGoodNeverFatal) {
  const FaultyRun counted = runFailing(0);
  ASSERT_EQ(counted.status, row.status) << counted.err;
  ASSERT_GT(counted.calls, 0) << "the reader allocated nothing: " << row.input;
  const std::string whole = row.output.empty() ? "" : readFileText(out.file(row.output));
  for (const long at : chosenCalls(counted.calls)) {
    SCOPED_TRACE("allocation " + std::to_string(at) + " of " + std::to_string(counted.calls));
    std::filesystem::remove_all(out.path());
    std::filesystem::create_directories(out.path());
    const FaultyRun run = runFailing(at);
    ASSERT_TRUE(run.injected) << run.err;
    EXPECT_EQ(run.signal, 0) << run.err;
    EXPECT_TRUE(folderNames(temporary.path()).empty()) << "a laid folder is left";
    if (run.status == row.status) {
      // Made good: the same run.
      EXPECT_EQ(run.out, counted.out);
      if (!row.output.empty()) {
        EXPECT_EQ(readFileText(out.file(row.output)), whole);
      }
      continue;
    }
    EXPECT_NE(lowered(run.err).find("memory"), std::string::npos) << run.err;
    EXPECT_TRUE(folderNames(out.path()).empty()) << run.err;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryReader, ReaderAllocations, testing::ValuesIn(readerNames()),
                         nameOfReaderCase);

} // namespace
