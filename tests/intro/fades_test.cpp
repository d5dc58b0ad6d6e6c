// SPDX-License-Identifier: GPL-2.0-or-later
// Both fades seen through the port trace: every DAC write and Escape poll in
// order, the waits between steps, and where Escape stops them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "display/screen.h"
#include "intro/fades.h"
#include "platform/pc/pc.h"
#include "support/test_machine.h"

namespace {

struct Port {
  uint16_t port;
  uint8_t value;
  bool write;
  bool operator==(const Port&) const = default;
};

std::vector<Port> portsSeen() {
  std::vector<Port> seen;
  for (const PortAccess& a : headlessPortLog())
    seen.push_back({a.port, a.value, a.write});
  return seen;
}

Port pollRead(uint8_t latch = 0) {
  return {PORT_KEYBOARD_DATA, latch, false};
}
Port indexWrite(int e) {
  return {PORT_DAC_WRITE_INDEX, static_cast<uint8_t>(e), true};
}
Port dataWrite(int v) {
  return {PORT_DAC_DATA, static_cast<uint8_t>(v), true};
}

// A palette whose components cover 0..top with a few of each value.
Palette spreadPalette(int top) {
  Palette p;
  for (int i = 0; i < PALETTE_BYTES; ++i)
    p.components[i] = static_cast<uint8_t>((i * 37) % (top + 1));
  p.components[100] = static_cast<uint8_t>(top);
  return p;
}

int largest(const Palette& p) {
  return *std::max_element(p.components, p.components + PALETTE_BYTES);
}

// Step k (from 1) of fadeIn shows min(k, target) in every component.
std::vector<Port> fadeInTrace(const Palette& target, int steps) {
  std::vector<Port> trace;
  for (int k = 1; k <= steps; ++k) {
    for (int e = 0; e < 256; ++e) {
      trace.push_back(pollRead());
      trace.push_back(indexWrite(e));
      for (int c = 0; c < 3; ++c)
        trace.push_back(dataWrite(std::min(k, int{target.components[e * 3 + c]})));
    }
  }
  return trace;
}

// What step k (from 1) of fadeOut writes for a component that started at s:
// s, s - 1, ..., 1 and then 1; a 0 is written once and then held at 1.
int fadeOutShown(int s, int k) {
  if (k == 1)
    return s;
  return std::max(s - k + 1, 1);
}

std::vector<Port> fadeOutTrace(const Palette& from, int steps) {
  std::vector<Port> trace;
  for (int k = 1; k <= steps; ++k) {
    trace.push_back(indexWrite(0));
    for (int i = 0; i < PALETTE_BYTES; ++i) {
      trace.push_back(dataWrite(fadeOutShown(from.components[i], k)));
      trace.push_back(pollRead());
    }
  }
  return trace;
}

void expectWaits(size_t count, int32_t ms) {
  ASSERT_EQ(headlessWaits().size(), count);
  for (const WaitRecord& w : headlessWaits()) {
    EXPECT_FALSE(w.sleep);
    EXPECT_EQ(w.amount, ms);
  }
}

struct FadeInCase {
  int top;
  int steps;
};

class FadeInRuns : public ::testing::TestWithParam<FadeInCase> {};

TEST_P(FadeInRuns, RaisesEveryEntryByOneAStepUntilAStepStartsAtTheTarget) {
  startTestMachine(Pace::Native, true);
  const Palette target = spreadPalette(GetParam().top);
  const Palette copy = target;
  EXPECT_EQ(fadeIn(target), 0);
  EXPECT_EQ(portsSeen(), fadeInTrace(target, GetParam().steps));
  expectWaits(static_cast<size_t>(GetParam().steps), 40);
  EXPECT_EQ(0, std::memcmp(machineDac(), target.components, PALETTE_BYTES));
  EXPECT_EQ(0, std::memcmp(copy.components, target.components, PALETTE_BYTES));
  // Each step's writes come after the waits of the steps before it.
  const auto& log = headlessPortLog();
  EXPECT_EQ(log.back().atUs, static_cast<uint64_t>(GetParam().steps - 1) * 40000u);
}

INSTANTIATE_TEST_SUITE_P(Palettes, FadeInRuns,
                         ::testing::Values(FadeInCase{0, 1}, FadeInCase{40, 41}, FadeInCase{63, 64},
                                           FadeInCase{1, 2}));

TEST(FadeIn, StartsFromBlackWhateverTheDacHolds) {
  startTestMachine(Pace::Native, true);
  Palette bright;
  std::memset(bright.components, 63, sizeof bright.components);
  uploadPalette(bright);
  headlessClearPortLog();
  const Palette target = spreadPalette(5);
  fadeIn(target);
  EXPECT_EQ(portsSeen(), fadeInTrace(target, 6));
}

class FadeOutRuns : public ::testing::TestWithParam<int> {};

TEST_P(FadeOutRuns, LowersEveryComponentToAFloorOfOne) {
  startTestMachine(Pace::Native, true);
  Palette from = spreadPalette(GetParam());
  from.components[7] = 1; // the smallest of 1 beside the zeros
  const Palette copy = from;
  const int steps = std::max(largest(from), 1);
  EXPECT_EQ(fadeOut(from), 0);
  EXPECT_EQ(portsSeen(), fadeOutTrace(from, steps));
  expectWaits(static_cast<size_t>(steps), 20);
  for (int i = 0; i < PALETTE_BYTES; ++i)
    ASSERT_EQ(machineDac()[i], 1) << i;
  EXPECT_EQ(0, std::memcmp(copy.components, from.components, PALETTE_BYTES));
}

INSTANTIATE_TEST_SUITE_P(Palettes, FadeOutRuns, ::testing::Values(63, 40, 3, 2));

TEST(FadeOut, FromAllOnesWritesOnesOnceAndFromZeroNeverWraps) {
  startTestMachine(Pace::Native, true);
  Palette ones;
  std::memset(ones.components, 1, sizeof ones.components);
  EXPECT_EQ(fadeOut(ones), 0);
  EXPECT_EQ(portsSeen(), fadeOutTrace(ones, 1));
  expectWaits(1, 20);

  // All zeros: shown as 0 once, and the floor of 1 ends the fade at once.
  startTestMachine(Pace::Native, true);
  Palette zeros = blackPalette;
  EXPECT_EQ(fadeOut(zeros), 0);
  EXPECT_EQ(portsSeen(), fadeOutTrace(zeros, 1));
  for (int i = 0; i < PALETTE_BYTES; ++i)
    ASSERT_EQ(machineDac()[i], 0) << i;

  // Zeros beside a 3: 0 in step 1, then 1 in steps 2 and 3, never 63 or 255.
  startTestMachine(Pace::Native, true);
  Palette mixed = blackPalette;
  mixed.components[300] = 3;
  EXPECT_EQ(fadeOut(mixed), 0);
  const std::vector<Port> seen = portsSeen();
  EXPECT_EQ(seen, fadeOutTrace(mixed, 3));
  for (const Port& p : seen) {
    if (p.port == PORT_DAC_DATA) {
      ASSERT_LE(p.value, 3);
    }
  }
}

TEST(Fades, EscapeAlreadyDown) {
  startTestMachine(Pace::Native, true);
  const Palette target = spreadPalette(63);
  const Palette copy = target;
  std::vector<uint8_t> dacBefore(machineDac(), machineDac() + PALETTE_BYTES);
  machineSetKeyboardLatch(SCAN_ESCAPE);
  EXPECT_EQ(fadeIn(target), 1);
  EXPECT_EQ(portsSeen(), std::vector<Port>{pollRead(SCAN_ESCAPE)});
  EXPECT_EQ(std::vector<uint8_t>(machineDac(), machineDac() + PALETTE_BYTES), dacBefore);
  EXPECT_TRUE(headlessWaits().empty());

  headlessClearPortLog();
  EXPECT_EQ(fadeOut(target), 1);
  // The red of entry 0 goes out before the first poll.
  EXPECT_EQ(portsSeen(),
            (std::vector<Port>{indexWrite(0), dataWrite(target.components[0]), pollRead(1)}));
  EXPECT_TRUE(headlessWaits().empty());
  EXPECT_EQ(0, std::memcmp(copy.components, target.components, PALETTE_BYTES));
}

// Escape pressed at a virtual time inside a given step, with period pacing so
// that every port access takes its time.
struct EscapeCase {
  bool in;       // fadeIn, else fadeOut
  int top;       // largest component of the palette
  int stopStep;  // the step (from 1) Escape arrives in
  int stepPorts; // port accesses in one step
  int stepMs;
};

class FadeEscape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(FadeEscape, StopsAtOnceInsideTheStepAndLeavesTheDacAsWritten) {
  const EscapeCase c = GetParam();
  HeadlessOptions options;
  options.pace = Pace::Period;
  options.recordPorts = true;
  options.inheritEnvironment = false;
  const uint64_t stepUs = static_cast<uint64_t>(c.stepPorts) + c.stepMs * 1000u;
  // The fade starts after the 769 port writes of the palette upload below.
  const uint64_t atUs = 769 + static_cast<uint64_t>(c.stopStep - 1) * stepUs + c.stepPorts / 2;
  options.keys.push_back(keyAt(SCAN_ESCAPE, static_cast<double>(atUs) / 1e6, 10.0));
  startTestMachine(options);

  // Non-zero where the fade will not have reached: shows what was left.
  Palette earlier;
  for (int i = 0; i < PALETTE_BYTES; ++i)
    earlier.components[i] = static_cast<uint8_t>(50 + i % 7);
  uploadPalette(earlier);
  headlessClearPortLog();
  const std::vector<uint8_t> dacBefore(machineDac(), machineDac() + PALETTE_BYTES);
  const Palette palette = spreadPalette(c.top);
  const Palette copy = palette;
  EXPECT_EQ(c.in ? fadeIn(palette) : fadeOut(palette), 1);
  EXPECT_EQ(headlessWaits().size(), static_cast<size_t>(c.stopStep - 1));
  EXPECT_EQ(0, std::memcmp(copy.components, palette.components, PALETTE_BYTES));

  // The trace is the full fade's, cut right after the first poll that saw
  // Escape; that poll lies inside the stopping step.
  const std::vector<Port> seen = portsSeen();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), pollRead(SCAN_ESCAPE));
  std::vector<Port> full = c.in ? fadeInTrace(palette, c.top + 1) : fadeOutTrace(palette, c.top);
  ASSERT_LE(seen.size(), full.size());
  const size_t stepStart = static_cast<size_t>(c.stopStep - 1) * static_cast<size_t>(c.stepPorts);
  ASSERT_GT(seen.size(), stepStart + 1);
  ASSERT_LT(seen.size(), stepStart + static_cast<size_t>(c.stepPorts));
  full.resize(seen.size());
  full.back() = pollRead(SCAN_ESCAPE);
  EXPECT_EQ(seen, full);

  // The DAC shows the stopping step's values for the components written in
  // it, the step before's (or what it held before the fade) for the rest.
  const int stepSeen = static_cast<int>(seen.size() - stepStart);
  const int writtenInStep = c.in ? (stepSeen - 1) / 5 * 3 : (stepSeen - 1) / 2;
  EXPECT_GT(writtenInStep, 0);
  EXPECT_LT(writtenInStep, PALETTE_BYTES);
  for (int i = 0; i < PALETTE_BYTES; ++i) {
    const int s = palette.components[i];
    const int step = i < writtenInStep ? c.stopStep : c.stopStep - 1;
    const int expected = step == 0 ? dacBefore[static_cast<size_t>(i)]
                                   : (c.in ? std::min(step, s) : fadeOutShown(s, step));
    ASSERT_EQ(machineDac()[i], expected) << "component " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, FadeEscape,
                         ::testing::Values(EscapeCase{true, 40, 1, 256 * 5, 40},
                                           EscapeCase{true, 40, 20, 256 * 5, 40},
                                           EscapeCase{true, 40, 41, 256 * 5, 40},
                                           EscapeCase{false, 40, 1, 1 + 768 * 2, 20},
                                           EscapeCase{false, 40, 17, 1 + 768 * 2, 20},
                                           EscapeCase{false, 40, 40, 1 + 768 * 2, 20}),
                         [](const auto& param) {
                           return std::string(param.param.in ? "FadeIn" : "FadeOut") + "Step" +
                                  std::to_string(param.param.stopStep);
                         });

} // namespace
