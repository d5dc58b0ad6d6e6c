// SPDX-License-Identifier: GPL-2.0-or-later
// The live host pulls from its own audio thread: play, stop, amplification
// and free on the main flow must never hand that thread a freed module.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "music/music.h"
#include "music/music_errors.h"
#include "music/music_output.h"
#include "music/music_run.h"
#include "music/s3m_fixture.h"
#include "platform/pc/pc.h"
#include "support/test_machine.h"

TEST(MusicOutputThreads, PullsBesideTheMainFlowSeeEitherTheModuleOrSilence) {
  TempFolder folder;
  folder.write("tone.s3m", makeSteadyToneS3m());
  const std::string tone = folder.file("tone.s3m");
  MusicMachine machine;
  machine.keys = {SCAN_ENTER, SCAN_ENTER, SCAN_ENTER, SCAN_ENTER, SCAN_ENTER, SCAN_ENTER};
  ASSERT_TRUE(startMusicMachine(machine));

  std::atomic<bool> done{false};
  std::atomic<long> pulls{0};
  std::atomic<long> audiblePulls{0};
  std::thread audio([&] {
    std::vector<int16_t> buffer(256 * 2);
    while (!done.load()) {
      pullCardOutput(nullptr, buffer.data(), 256);
      bool audible = false;
      for (int16_t s : buffer)
        audible = audible || s != 0;
      audiblePulls += audible;
      ++pulls;
    }
  });
  constexpr int ROUNDS = 200;
  for (int i = 0; i < ROUNDS; ++i) {
    MusicModule* module = musicLoad(tone.c_str());
    ASSERT_NE(module, nullptr);
    musicPlay(module);
    ASSERT_EQ(musicError, MUSIC_OK);
    // Let at least one whole pull happen while the module plays.
    const long before = audiblePulls.load();
    while (audiblePulls.load() == before)
      std::this_thread::yield();
    musicSetAmplification(50 + i);
    if (i % 2 == 0)
      musicStop();
    musicFree(module); // stops first when still playing
  }
  done = true;
  audio.join();
  EXPECT_GE(audiblePulls.load(), ROUNDS);
  // Nothing plays now: a pull gives silence.
  std::vector<int16_t> buffer(64 * 2, 1);
  pullCardOutput(nullptr, buffer.data(), 64);
  EXPECT_EQ(buffer, std::vector<int16_t>(64 * 2, 0));
}
