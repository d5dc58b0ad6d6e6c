// SPDX-License-Identifier: GPL-2.0-or-later
// Stage 1: the five title pictures, their fades and where Escape stops them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/screen.h"
#include "intro/intro_stages.h"
#include "intro/title_slots.h"
#include "platform/pc/pc.h"
#include "support/test_machine.h"

namespace {

constexpr uint64_t FADE_IN_STEP_US = 40000;
constexpr uint64_t FADE_OUT_STEP_US = 20000;

bool screenShowsPicture(int n) {
  return std::memcmp(machineVideoMemory(), titlePictures[n]->pixels, 64000) == 0;
}

// One fade of the stage: which picture, in or out, its waits.
struct Fade {
  // A fade-in has one wait more than the picture's largest component and a fade-out exactly as
  // many. Picture 1, with a top of 3, takes 4 waits in and 3 out.
  int picture;
  bool in;
  int steps() const { return in ? titleTop(picture) + 1 : titleTop(picture); }
  uint64_t stepUs() const { return in ? FADE_IN_STEP_US : FADE_OUT_STEP_US; }
};

// The nine fades in playing order. Picture 5 has no fade-out because it stays up for the next
// stage.
std::vector<Fade> stageFades() {
  std::vector<Fade> fades;
  for (int n = 1; n <= 4; ++n) {
    fades.push_back({n, true});
    fades.push_back({n, false});
  }
  fades.push_back({5, true});
  return fades;
}

using TitleSequence = TitleSlots;

TEST_F(TitleSequence, FadesFiveInAndFourOutWithTheirWaitsAndKeepsPictureFive) {
  startGraphics();
  EXPECT_EQ(runTitlePictures(), 0);
  std::vector<int32_t> expected;
  for (const Fade& f : stageFades())
    expected.insert(expected.end(), static_cast<size_t>(f.steps()), f.in ? 40 : 20);
  std::vector<int32_t> seen;
  for (const WaitRecord& w : headlessWaits()) {
    EXPECT_FALSE(w.sleep);
    seen.push_back(w.amount);
  }
  EXPECT_EQ(seen, expected);
  for (int n = 1; n <= 4; ++n) {
    EXPECT_EQ(titlePictures[n], nullptr) << n;
    EXPECT_EQ(titlePalettes[n], nullptr) << n;
  }
  ASSERT_NE(titlePictures[5], nullptr);
  EXPECT_TRUE(screenShowsPicture(5));
  EXPECT_EQ(0, std::memcmp(machineDac(), titlePalettes[5]->components, PALETTE_BYTES));
  // Slots 6 and 7 are not shown in this stage and must still be filled when it ends.
  EXPECT_NE(titlePictures[6], nullptr);
  EXPECT_NE(titlePictures[7], nullptr);
}

TEST_F(TitleSequence, EscapeAlreadyDownStopsBeforeAnyDacWrite) {
  startGraphics();
  // Copied before the run, so the comparison afterwards proves that the DAC kept its contents.
  const std::vector<uint8_t> dac(machineDac(), machineDac() + PALETTE_BYTES);
  machineSetKeyboardLatch(SCAN_ESCAPE);
  EXPECT_EQ(runTitlePictures(), 1);
  // Reads are expected here, since polling the keyboard is itself a port access; only writes would
  // mean that a fade had begun.
  for (const PortAccess& a : headlessPortLog())
    EXPECT_FALSE(a.write) << "port " << a.port;
  EXPECT_EQ(std::vector<uint8_t>(machineDac(), machineDac() + PALETTE_BYTES), dac);
  // The picture is already in video memory when the first poll stops the stage.
  EXPECT_TRUE(screenShowsPicture(1));
  EXPECT_NE(titlePictures[1], nullptr);
}

// Escape 10 ms into each fade (during its first wait): the fade's next poll
// sees it; the slots before it are released, its own is not.
TEST_F(TitleSequence, EscapeInsideEachFadeStopsTheStage) {
  const std::vector<Fade> fades = stageFades();
  for (size_t k = 0; k < fades.size(); ++k) {
    // Adds up the fades before this one. For the fade-in of picture 2 that is 4 * 40000 + 3 *
    // 20000 = 220000 us and 7 waits, so Escape comes at 0.23 s and 8 waits are recorded.
    uint64_t startUs = 0;
    size_t waitsBefore = 0;
    for (size_t j = 0; j < k; ++j) {
      startUs += static_cast<uint64_t>(fades[j].steps()) * fades[j].stepUs();
      waitsBefore += static_cast<size_t>(fades[j].steps());
    }
    const Fade stop = fades[k];
    SCOPED_TRACE("fade " + std::string(stop.in ? "in" : "out") + " of picture " +
                 std::to_string(stop.picture));
    // The previous round released some slots and left others filled, so the fixture is emptied and
    // refilled by hand before each run.
    TearDown();
    SetUp();
    startGraphics({keyAt(SCAN_ESCAPE, static_cast<double>(startUs + 10000) / 1e6, 60.0)});
    EXPECT_EQ(runTitlePictures(), 1);
    EXPECT_EQ(headlessWaits().size(), waitsBefore + 1);
    for (int n = 1; n <= 5; ++n) {
      // A picture stopped in its own fade-out still holds its slot, because the release comes only
      // after a completed fade-out.
      const bool released = n < stop.picture;
      EXPECT_EQ(titlePictures[n] == nullptr, released) << n;
      EXPECT_EQ(titlePalettes[n] == nullptr, released) << n;
    }
    EXPECT_TRUE(screenShowsPicture(stop.picture));
    // The last port access must be the poll that read Escape, so no DAC write follows it.
    EXPECT_EQ(headlessPortLog().back().port, PORT_KEYBOARD_DATA);
    EXPECT_EQ(headlessPortLog().back().value, SCAN_ESCAPE);
  }
}

} // namespace
