// SPDX-License-Identifier: GPL-2.0-or-later
// What the headless host captures: the wait trace, the frames, the sound,
// and the bound on virtual time.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "platform/pc/pc.h"
#include "support/test_machine.h"

namespace {

// Each byte is XORed in before the multiply, and the product wraps modulo 2^64; swapping the two
// steps would give a different hash. Empty input returns the starting value unchanged.
uint64_t hashOf(const std::vector<uint8_t>& bytes) {
  // FNV-1a written out independently of the host's own.
  uint64_t h = 14695981039346656037ULL;
  for (uint8_t b : bytes)
    h = (h ^ b) * 1099511628211ULL;
  return h;
}

TEST(Fnv1a, MatchesTheReferenceValues) {
  EXPECT_EQ(fnv1a64(nullptr, 0), 0xcbf29ce484222325ULL);
  const uint8_t a[] = {'a'};
  EXPECT_EQ(fnv1a64(a, 1), 0xaf63dc4c8601ec8cULL);
}

TEST(WaitTrace, OneLinePerWaitWithTimeModeAndHashes) {
  TempFolder folder;
  HeadlessOptions options;
  options.pace = Pace::Native;
  options.tracePath = folder.file("trace.txt");
  startTestMachine(options);
  clockDelayMs(40);
  // The copies are taken before the sleep because its trace line carries the hashes of memory as
  // the wait begins. 4000 bytes are 80 x 25 cells of two bytes each.
  std::vector<uint8_t> text(machineTextMemory(), machineTextMemory() + 4000);
  std::vector<uint8_t> dac(machineDac(), machineDac() + 768);
  const std::string textLine = "40 sleep 2 03 " + hex16(hashOf(text)) + " " + hex16(hashOf(dac));
  clockSleepSeconds(2);
  biosSetVideoMode(VIDEO_MODE_GRAPHICS);
  vgaWriteByte(5, 200);
  // Mode 13h holds 320 x 200 one-byte pixels, hence 64000. The palette is copied again so that the
  // expected hash reflects whatever the mode switch left in it.
  std::vector<uint8_t> screen(machineVideoMemory(), machineVideoMemory() + 64000);
  dac.assign(machineDac(), machineDac() + 768);
  // This wait starts at 40 ms + 2 s = 2040 ms.
  const std::string graphicsLine =
      "2040 delay 1 13 " + hex16(hashOf(screen)) + " " + hex16(hashOf(dac));
  clockDelayMs(1);
  finishHost(0);

  std::istringstream lines(readFileText(options.tracePath));
  std::string first, second, third, extra;
  std::getline(lines, first);
  std::getline(lines, second);
  std::getline(lines, third);
  // Only the time, kind and amount are compared here, as no hashes were taken before the first
  // wait.
  EXPECT_EQ(first.substr(0, 11), "0 delay 40 ");
  EXPECT_EQ(second, textLine);
  EXPECT_EQ(third, graphicsLine);
  EXPECT_FALSE(std::getline(lines, extra));
}

TEST(FrameCapture, OnePngOfOneSizePerSeventiethOfASecond) {
  TempFolder folder;
  HeadlessOptions options;
  options.pace = Pace::Native;
  options.framesDir = folder.file("frames");
  std::filesystem::create_directories(options.framesDir);
  startTestMachine(options);
  // The mode changes between frame 3 (42.9 ms) and frame 4 (57.1 ms), so both text and graphics
  // frames go through the size check below.
  clockDelayMs(50);
  biosSetVideoMode(VIDEO_MODE_GRAPHICS);
  clockDelayMs(50);
  finishHost(0);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(options.framesDir)) {
    names.push_back(e.path().string());
  }
  // Frames at 0, 1/70, ... up to 100 ms: 0 .. 7, and one of the screen the
  // program left behind.
  ASSERT_EQ(names.size(), 9u);
  for (const std::string& name : names) {
    const std::vector<uint8_t> png = readFileBytes(name);
    ASSERT_GT(png.size(), 24u);
    // A PNG stores its width at byte 16 and its height at byte 20, both big-endian, which is why
    // more than 24 bytes are required first.
    const uint32_t width = (png[16] << 24) | (png[17] << 16) | (png[18] << 8) | png[19];
    const uint32_t height = (png[20] << 24) | (png[21] << 16) | (png[22] << 8) | png[23];
    EXPECT_EQ(width, 640u) << name;
    EXPECT_EQ(height, 400u) << name;
  }
}

// Fills both interleaved channels with a non-zero constant, so that pulled sound can be told from
// silence.
void tone(void*, int16_t* out, int frames) {
  for (int i = 0; i < frames * 2; ++i)
    out[i] = 1000;
}

TEST(SoundCapture, PullsInVirtualTimeWhileRunningAndKeepsSilenceAround) {
  startTestMachine();
  ASSERT_TRUE(audioAvailable());
  ASSERT_TRUE(audioOpen(8000, 2, tone, nullptr));
  clockDelayMs(100); // open, not started: silence
  audioStart();
  clockDelayMs(250);
  audioStop();
  clockDelayMs(100);
  audioClose();
  const auto& audio = headlessAudio();
  EXPECT_EQ(headlessAudioRate(), 8000);
  // At 8000 Hz the delays give 800 silent, 2000 sounding and 800 silent frames: 3600 frames, or
  // 7200 samples. The checks below sit on both edges, at frames 799/800 and 2799/2800.
  ASSERT_EQ(audio.size(), static_cast<size_t>(8000 * 0.45 * 2));
  EXPECT_EQ(audio[0], 0);
  EXPECT_EQ(audio[799 * 2], 0);
  EXPECT_EQ(audio[800 * 2], 1000);
  EXPECT_EQ(audio[2799 * 2 + 1], 1000);
  EXPECT_EQ(audio[2800 * 2], 0);
}

TEST(SoundCapture, NoOutputWhenTheHostHasNone) {
  HeadlessOptions options;
  options.audioOutput = false;
  startTestMachine(options);
  EXPECT_FALSE(audioAvailable());
  EXPECT_FALSE(audioOpen(44100, 2, tone, nullptr));
}

// The endless loop runs in the death test's child process, so only the bound's own exit can end
// it; "--until" is matched against the child's standard error.
TEST(UntilBound, StopsWithStatusThreeAndSaysWhy) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        HeadlessOptions options;
        options.untilSeconds = 1.5;
        startTestMachine(options);
        for (;;)
          clockDelayMs(100);
      },
      testing::ExitedWithCode(3), "--until");
}

} // namespace
