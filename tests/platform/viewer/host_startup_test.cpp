// SPDX-License-Identifier: GPL-2.0-or-later
// The pace setting is read once, the same way, with the same message for a
// bad value, by every host.
#include <gtest/gtest.h>

#include <string>

#include "platform/viewer/host_startup.h"
#include "support/test_machine.h"

namespace {

TEST(PaceSetting, NativeOrPeriodAndTheSameMessageForAnythingElse) {
  // Unset and empty both mean the period pace, and the match is case-sensitive, so "NATIVE" is
  // refused.
  const struct {
    const char* value;
    bool good;
    Pace pace;
  } table[] = {
      {nullptr, true, Pace::Period},   {"", true, Pace::Period},
      {"period", true, Pace::Period},  {"native", true, Pace::Native},
      {"NATIVE", false, Pace::Period}, {"fast", false, Pace::Period},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.value ? row.value : "(unset)");
    // Starting from Native shows that parsePace sets the period pace itself, for a refused value
    // too.
    Pace pace = Pace::Native;
    std::string message;
    // The first argument is the name the message opens with, which lets a variable and an option
    // share one wording.
    EXPECT_EQ(parsePace("ZEBRANIUM_PACE", row.value, pace, message), row.good);
    EXPECT_EQ(pace, row.pace);
    if (!row.good) {
      // Only rows with a real string are refused, so value is not null here.
      EXPECT_EQ(message,
                std::string("ZEBRANIUM_PACE is \"") + row.value + "\"; it can be native or period");
    }
  }
}

TEST(PaceSetting, TheRunnerSaysWhatTheWindowSaysAndGoesOnAtThePeriodPace) {
  TempFolder folder;
  // A bad value in the environment is reported with "using period" added, and the run goes on.
  const ProgramRun run = runProgramOfBuild(
      "zebranium-render",
      {"--data", ZEBRANIUM_DATA_DIR, "--keys", "pgdn@0.1,enter@0.2", "--until", "1"}, folder.path(),
      {"ZEBRANIUM_PACE=fast"});
  EXPECT_EQ(run.status, 3);
  EXPECT_NE(run.err.find("zebranium-render: ZEBRANIUM_PACE is \"fast\"; it can be native or "
                         "period; using period\n"),
            std::string::npos)
      << run.err;
  // The same bad value given as an option ends the program with status 2, and the message names
  // the option instead of the variable.
  const ProgramRun refused = runProgramOfBuild(
      "zebranium-render", {"--data", ZEBRANIUM_DATA_DIR, "--pace", "fast"}, folder.path());
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("--pace is \"fast\"; it can be native or period"), std::string::npos)
      << refused.err;
}

} // namespace
