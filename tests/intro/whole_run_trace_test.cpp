// SPDX-License-Identifier: GPL-2.0-or-later
// The whole show on the headless runner with the built data: the waits of
// stages 1, 2 and 4 in the trace, in order, with as many fade steps as each
// title palette's largest component asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "display/title_pictures.h"
#include "support/test_machine.h"

namespace {

// The setup dialog's defaults, chosen with Enter.
constexpr const char* SETUP_KEYS = "enter@0.5,enter@1,enter@1.5,enter@2,enter@2.5,enter@3";

struct WaitRun {
  std::string kind; // "delay" or "sleep"
  int amount;
  int count;
  bool operator==(const WaitRun&) const = default;
};

std::ostream& operator<<(std::ostream& out, const WaitRun& r) {
  return out << r.count << " x " << r.kind << " " << r.amount;
}

std::vector<WaitRun> traceRuns(const std::string& path) {
  std::ifstream in(path);
  std::vector<WaitRun> runs;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    long long t = 0;
    WaitRun r{"", 0, 1};
    fields >> t >> r.kind >> r.amount;
    if (!runs.empty() && runs.back().kind == r.kind && runs.back().amount == r.amount)
      ++runs.back().count;
    else
      runs.push_back(r);
  }
  return runs;
}

int largestComponent(int n) {
  Picture picture;
  Palette palette;
  const std::string file = std::string(ZEBRANIUM_DATA_DIR) + "/title" + std::to_string(n) + ".dat";
  EXPECT_EQ(decodeTitlePicture(picture, palette, file.c_str()), 0) << file;
  return *std::max_element(palette.components, palette.components + PALETTE_BYTES);
}

TEST(WholeRunTrace, StagesOneTwoAndFourWaitInOrder) {
  if (!showDataPresent())
    GTEST_SKIP() << "the show's data is not in " << ZEBRANIUM_DATA_DIR;
  TempFolder out;
  const ProgramRun run =
      runProgramOfBuild("zebranium-render", {"--data", ZEBRANIUM_DATA_DIR, "--pace", "native",
                                             "--keys", SETUP_KEYS, "--trace", out.file("t")});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<WaitRun> runs = traceRuns(out.file("t"));

  std::vector<WaitRun> intro{{"delay", 10, 42}};
  for (int n = 1; n <= 4; ++n) {
    intro.push_back({"delay", 40, largestComponent(n) + 1});
    intro.push_back({"delay", 20, std::max(largestComponent(n), 1)});
  }
  intro.push_back({"delay", 40, largestComponent(5) + 1});
  intro.push_back({"delay", 500, 1});
  intro.push_back({"delay", 5, 75});
  intro.push_back({"delay", 1000, 1});
  intro.push_back({"delay", 1, 130});
  intro.push_back({"sleep", 1, 1});
  ASSERT_GE(runs.size(), intro.size() + 3);
  EXPECT_EQ(std::vector<WaitRun>(runs.begin(), runs.begin() + static_cast<long>(intro.size())),
            intro);

  // After the scene: its closing fade from palette 6, then stage 4.
  const std::vector<WaitRun> closing{{"delay", 20, std::max(largestComponent(6), 1)},
                                     {"delay", 40, largestComponent(7) + 1},
                                     {"sleep", 2, 1}};
  EXPECT_EQ(std::vector<WaitRun>(runs.end() - 3, runs.end()), closing);
  EXPECT_NE(run.out.find("\n\n\n\n               Never fear the penguins...\n\n\n"),
            std::string::npos);
}

TEST(WholeRunTrace, EscapeInAFadeOfStageOneEndsTheRunThere) {
  if (!showDataPresent())
    GTEST_SKIP() << "the show's data is not in " << ZEBRANIUM_DATA_DIR;
  // The setup ends by 3 s; the graphics step takes 0.42 s; picture 1 fades
  // in for (largest + 1) * 40 ms. Escape 100 ms into its fade-out.
  const double fadeOutStart = 3.0 + 0.42 + (largestComponent(1) + 1) * 0.04;
  const std::string keys = std::string(SETUP_KEYS) + ",esc@" + std::to_string(fadeOutStart + 0.1);
  TempFolder out;
  const ProgramRun run =
      runProgramOfBuild("zebranium-render", {"--data", ZEBRANIUM_DATA_DIR, "--pace", "native",
                                             "--keys", keys, "--trace", out.file("t")});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<WaitRun> runs = traceRuns(out.file("t"));
  ASSERT_GE(runs.size(), 3u);
  EXPECT_EQ(runs[1], (WaitRun{"delay", 40, largestComponent(1) + 1}));
  // Nothing after the fade-out of picture 1 waits: no later stage ran.
  EXPECT_EQ(runs.size(), 3u) << runs.back();
  EXPECT_EQ(runs[2].kind, "delay");
  EXPECT_EQ(runs[2].amount, 20);
  EXPECT_LT(runs[2].count, largestComponent(1));
  EXPECT_NE(run.out.find("Never fear the penguins..."), std::string::npos);
}

} // namespace
