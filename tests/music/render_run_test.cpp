// SPDX-License-Identifier: GPL-2.0-or-later
// The sound engine step as the headless runner shows it: the dialog
// cancelled, the DMA buffer that cannot be reserved.
#include <gtest/gtest.h>

#include <string>

#include "support/test_machine.h"

namespace {

const std::string BANNER = "\n\n  -*-*-*-*-*-*-*-*-*- ZeBRaNiUM -*-*-*-*-*-*-*-*-*- \n\n";
const std::string SOUND_LABEL = "  Sound engine....................";

} // namespace

TEST(SoundEngineRun, EscapeInTheDialogFailsTheStep) {
  TempFolder data;
  const ProgramRun run =
      runProgramOfBuild("zebranium-render", {"--data", data.path(), "--keys", "esc@0.5"});
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.out, BANNER + SOUND_LABEL + "Failed\n");
}

TEST(SoundEngineRun, ADmaBufferThatCannotBeReservedEndsTheProgramWithStatusZero) {
  TempFolder data;
  // More than any address space holds: the reservation itself fails. The
  // sanitizer's allocator is told to answer null as the C library does.
  const ProgramRun run =
      runProgramOfBuild("zebranium-render", {"--data", data.path(), "--keys", "esc@0.5"}, ".",
                        {"ZEBRANIUM_DMA_BUFFER_BYTES=4611686018427387904",
                         "ASAN_OPTIONS=allocator_may_return_null=1"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, BANNER + SOUND_LABEL + "Can't allocate DMA buffer.");
  // A size that fits goes on to the dialog as usual.
  const ProgramRun fits =
      runProgramOfBuild("zebranium-render", {"--data", data.path(), "--keys", "esc@0.5"}, ".",
                        {"ZEBRANIUM_DMA_BUFFER_BYTES=16384"});
  EXPECT_EQ(fits.status, 255);
  EXPECT_EQ(fits.out, BANNER + SOUND_LABEL + "Failed\n");
}
