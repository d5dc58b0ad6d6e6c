// SPDX-License-Identifier: GPL-2.0-or-later
// What the chosen card plays: silent before musicPlay and after musicStop,
// audible between, at the card's rate, channels and resolution.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "music/music.h"
#include "music/music_errors.h"
#include "music/music_run.h"
#include "music/s3m_fixture.h"
#include "platform/pc/pc.h"
#include "support/test_machine.h"

namespace {

constexpr uint8_t UP = SCAN_UP;
constexpr uint8_t DOWN = SCAN_DOWN;
constexpr uint8_t PGUP = SCAN_PAGE_UP;
constexpr uint8_t PGDN = SCAN_PAGE_DOWN;
constexpr uint8_t E = SCAN_ENTER;

// Keys from the default highlight (Sound Blaster 16) to each card.
const std::vector<uint8_t> SB16_DEFAULT = {E, E, E, E, E, E};
const std::vector<uint8_t> SB16_MONO_22K = {E, E, E, E, UP, UP, UP, E, PGUP, E};
const std::vector<uint8_t> SB16_MONO_8K = {E, E, E, E, PGUP, E, PGUP, E};
const std::vector<uint8_t> SB16_MONO_8K_OVERSAMPLING = {E, E, E, E, PGUP, E, PGUP, DOWN, DOWN, E};
const std::vector<uint8_t> SB10_MONO = {UP, UP, UP, UP, E, E, E, E, E, PGUP, E};
const std::vector<uint8_t> SB20_DEFAULT = {UP, UP, E, E, E, E, E, E};
const std::vector<uint8_t> SBPRO_DEFAULT = {UP, E, E, E, E, E, E};
const std::vector<uint8_t> ULTRASOUND = {UP, UP, UP, UP, UP, E, E, E, E};
const std::vector<uint8_t> INTERWAVE = {PGUP, DOWN, E, E, E, E};
const std::vector<uint8_t> SPEAKER = {DOWN, E, E, E};
const std::vector<uint8_t> NO_SOUND = {PGDN, E};

class MusicOutput : public ::testing::Test {
protected:
  void SetUp() override {
    folder_.write("tone.s3m", makeSteadyToneS3m());
    // A tune: a different note every eight rows.
    folder_.write("tune.s3m", makeS3mModule({{0, 0x40, 1},
                                             {8, 0x44, 1},
                                             {16, 0x47, 1},
                                             {24, 0x50, 1},
                                             {32, 0x3B, 1},
                                             {40, 0x42, 1},
                                             {48, 254, 0},
                                             {56, 0x45, 1}}));
  }
  std::string tone() const { return folder_.file("tone.s3m"); }
  std::string tune() const { return folder_.file("tune.s3m"); }

  TempFolder folder_;
};

// The steady tone through one device.
PlayRun playTone(const std::string& path, const std::vector<uint8_t>& keys,
                 int32_t amplification = 250) {
  PlayRun run;
  MusicMachine machine;
  machine.keys = keys;
  EXPECT_TRUE(startMusicMachine(machine));
  EXPECT_TRUE(playModule(path, amplification, 2.0, run));
  return run;
}

} // namespace

TEST_F(MusicOutput, EachCardPlaysAtItsRateChannelsAndResolutionOnlyBetweenPlayAndStop) {
  const struct {
    const char* card;
    std::vector<uint8_t> keys;
    int rate;
    int channels;
    int bits;
  } table[] = {
      {"Sound Blaster 16", SB16_DEFAULT, 44100, 2, 16},
      {"Sound Blaster 16, mono at 22050 Hz", SB16_MONO_22K, 22050, 1, 16},
      {"Sound Blaster 1.0", SB10_MONO, 22050, 1, 8},
      {"Sound Blaster 2.0", SB20_DEFAULT, 44100, 1, 8},
      {"Sound Blaster Pro", SBPRO_DEFAULT, 22050, 2, 8},
      {"Gravis UltraSound", ULTRASOUND, 44100, 2, 16},
      {"AMD InterWave", INTERWAVE, 44100, 2, 16},
      {"Internal Speaker", SPEAKER, 16000, 1, 6},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.card);
    const PlayRun run = playTone(tone(), row.keys);
    ASSERT_EQ(run.rate, row.rate);
    ASSERT_EQ(run.channels, row.channels);
    ASSERT_GE(run.audio.size(), (run.stopFrame + static_cast<std::size_t>(row.rate / 2)) *
                                    static_cast<std::size_t>(row.channels));
    EXPECT_TRUE(allZero(run, 0, run.playFrame)) << "sound before musicPlay";
    EXPECT_TRUE(allZero(run, run.stopFrame, run.audio.size())) << "sound after musicStop";
    EXPECT_EQ(quietTenths(run, run.playFrame, run.stopFrame, 1000.0), 0);
    // The low bits the card does not have stay zero; a 16-bit card uses them.
    const int lowBits = (1 << (16 - row.bits)) - 1;
    bool lowBitsUsed = false;
    for (int16_t s : run.audio)
      lowBitsUsed = lowBitsUsed || (s & 0xFF) != 0;
    if (row.bits == 16) {
      EXPECT_TRUE(lowBitsUsed);
    } else {
      for (int16_t s : run.audio)
        ASSERT_EQ(s & lowBits, 0) << "sample " << s;
    }
  }
}

TEST_F(MusicOutput, AmplificationScalesTheSoftwareMixOnlyAnd250LeavesItUnscaled) {
  const PlayRun full = playTone(tone(), SB16_DEFAULT, 250);
  const PlayRun at200 = playTone(tone(), SB16_DEFAULT, 200);
  const PlayRun at100 = playTone(tone(), SB16_DEFAULT, 100);
  const double fullLevel = rmsOf(full, full.playFrame, full.stopFrame);
  ASSERT_GT(fullLevel, 1000.0);
  EXPECT_NEAR(rmsOf(at200, at200.playFrame, at200.stopFrame) / fullLevel, 0.8, 0.01);
  EXPECT_NEAR(rmsOf(at100, at100.playFrame, at100.stopFrame) / fullLevel, 0.4, 0.01);
  // Mixed on the card: the level has no effect at all.
  const PlayRun gus250 = playTone(tone(), ULTRASOUND, 250);
  const PlayRun gus100 = playTone(tone(), ULTRASOUND, 100);
  EXPECT_GT(rmsOf(gus250, gus250.playFrame, gus250.stopFrame), 1000.0);
  EXPECT_EQ(gus250.audio, gus100.audio);
  const PlayRun iw250 = playTone(tone(), INTERWAVE, 250);
  const PlayRun iw40 = playTone(tone(), INTERWAVE, 40);
  EXPECT_EQ(iw250.audio, iw40.audio);
}

TEST_F(MusicOutput, OversamplingModesInterpolateAndPlainModesDoNot) {
  const PlayRun plain = playTone(tune(), SB16_MONO_8K);
  const PlayRun oversampled = playTone(tune(), SB16_MONO_8K_OVERSAMPLING);
  ASSERT_EQ(plain.rate, 8000);
  ASSERT_EQ(oversampled.rate, 8000);
  ASSERT_EQ(plain.audio.size(), oversampled.audio.size());
  EXPECT_NE(plain.audio, oversampled.audio);
  // Nearest-point resampling of a square wave jumps in whole steps; linear
  // interpolation puts intermediate values on the edges: more distinct levels.
  auto levels = [](const PlayRun& run) {
    std::vector<bool> seen(65536, false);
    int n = 0;
    for (std::size_t i = run.playFrame; i < run.stopFrame; ++i) {
      const int v = run.audio[i] + 32768;
      n += !seen[static_cast<std::size_t>(v)];
      seen[static_cast<std::size_t>(v)] = true;
    }
    return n;
  };
  EXPECT_GT(levels(oversampled), levels(plain));
}

TEST_F(MusicOutput, EveryPlayStartsTheModuleFromItsBeginning) {
  MusicMachine machine;
  machine.keys = SB16_DEFAULT;
  ASSERT_TRUE(startMusicMachine(machine));
  const uint64_t opened = clockNowUs();
  MusicModule* module = musicLoad(tune().c_str());
  ASSERT_NE(module, nullptr);
  const auto frameAt = [&](uint64_t us) {
    return static_cast<std::size_t>((us - opened) * 44100 / 1000000);
  };
  clockDelayMs(200);
  const std::size_t first = frameAt(clockNowUs());
  musicPlay(module);
  clockDelayMs(1700); // into the tune's third note
  musicStop();
  clockDelayMs(300);
  const std::size_t second = frameAt(clockNowUs());
  musicPlay(module);
  EXPECT_EQ(musicError, MUSIC_OK);
  clockDelayMs(1700);
  musicStop();
  musicFree(module);
  const std::vector<int16_t>& audio = headlessAudio();
  const std::size_t length = 1600 * 44100 / 1000 * 2;
  ASSERT_GE(audio.size(), second * 2 + length);
  const std::vector<int16_t> once(audio.begin() + static_cast<long>(first * 2),
                                  audio.begin() + static_cast<long>(first * 2 + length));
  const std::vector<int16_t> again(audio.begin() + static_cast<long>(second * 2),
                                   audio.begin() + static_cast<long>(second * 2 + length));
  EXPECT_EQ(once, again);
}

TEST_F(MusicOutput, StopWithNothingPlayingAndTheShutdownOrder) {
  MusicMachine machine;
  machine.keys = SB16_DEFAULT;
  ASSERT_TRUE(startMusicMachine(machine));
  musicStop(); // nothing plays yet
  EXPECT_EQ(musicError, MUSIC_OK);
  MusicModule* module = musicLoad(tone().c_str());
  ASSERT_NE(module, nullptr);
  musicSetAmplification(200);
  EXPECT_EQ(musicError, MUSIC_OK);
  musicPlay(module);
  EXPECT_EQ(musicError, MUSIC_OK);
  clockDelayMs(500);
  musicStop();
  EXPECT_EQ(musicError, MUSIC_OK);
  const std::size_t stopped = headlessAudio().size();
  // Shutdown: a stop that finds nothing to stop, then the free.
  musicStop();
  EXPECT_EQ(musicError, MUSIC_OK);
  musicFree(module);
  EXPECT_EQ(musicError, MUSIC_OK);
  clockDelayMs(500);
  PlayRun run;
  run.audio = headlessAudio();
  run.channels = 2;
  run.rate = 44100;
  EXPECT_GT(run.audio.size(), stopped + 20000);
  EXPECT_GT(rmsOf(run, 100, stopped / 2), 1000.0);
  EXPECT_TRUE(allZero(run, stopped / 2, run.audio.size() / 2));
}

TEST_F(MusicOutput, FreeingThePlayingModuleStopsTheOutputFirst) {
  MusicMachine machine;
  machine.keys = SB16_DEFAULT;
  ASSERT_TRUE(startMusicMachine(machine));
  MusicModule* module = musicLoad(tone().c_str());
  ASSERT_NE(module, nullptr);
  musicPlay(module);
  clockDelayMs(300);
  musicFree(module);
  const std::size_t freed = headlessAudio().size();
  clockDelayMs(500); // the host keeps pulling: silence, never the freed module
  PlayRun run;
  run.audio = headlessAudio();
  run.channels = 2;
  run.rate = 44100;
  EXPECT_TRUE(allZero(run, freed / 2, run.audio.size() / 2));
  musicStop();
  EXPECT_EQ(musicError, MUSIC_OK);
}

TEST_F(MusicOutput, NoSoundLoadsPlaysAndStopsWithoutOpeningTheOutput) {
  MusicMachine machine;
  machine.keys = NO_SOUND;
  machine.audioOutput = false;
  ASSERT_TRUE(startMusicMachine(machine));
  PlayRun run;
  EXPECT_TRUE(playModule(tone(), 200, 1.0, run));
  EXPECT_EQ(musicError, MUSIC_OK);
  EXPECT_EQ(run.rate, 0);
  EXPECT_TRUE(run.audio.empty());
}

TEST_F(MusicOutput, PlayingNeedsADeviceAndAModule) {
  startTestMachine();
  char* none[] = {nullptr};
  musicInit(none);
  MusicModule* module = musicLoad(tone().c_str());
  ASSERT_NE(module, nullptr);
  musicPlay(module); // no device chosen yet
  EXPECT_EQ(musicError, MUSIC_ERROR_NO_DEVICE);
  musicFree(module);
  MusicMachine machine;
  machine.keys = SB16_DEFAULT;
  ASSERT_TRUE(startMusicMachine(machine));
  musicPlay(nullptr);
  EXPECT_EQ(musicError, MUSIC_ERROR_NO_MODULE);
}

// An 8-bit card plays the same mix as a 16-bit card at its rate, each
// sample cut to its top eight bits by rounding down: the 16-bit sample
// shifted right arithmetically. Rounding to nearest would raise every sample
// whose dropped bits reach half a step.
TEST_F(MusicOutput, SamplesAreCutToTheCardsBitsByRoundingDown) {
  // Amplification 201 scales the square wave's levels off whole steps.
  const PlayRun wide = playTone(tune(), SB16_MONO_22K, 201);
  const PlayRun narrow = playTone(tune(), SB10_MONO, 201);
  ASSERT_EQ(wide.rate, 22050);
  ASSERT_EQ(narrow.rate, 22050);
  ASSERT_EQ(wide.channels, 1);
  ASSERT_EQ(narrow.channels, 1);
  const std::size_t frames =
      std::min(wide.stopFrame - wide.playFrame, narrow.stopFrame - narrow.playFrame);
  ASSERT_GT(frames, 22050u);
  std::size_t halfStepOrMore = 0;
  for (std::size_t i = 0; i < frames; ++i) {
    const int16_t s16 = wide.audio[wide.playFrame + i];
    const int16_t s8 = narrow.audio[narrow.playFrame + i];
    ASSERT_EQ(s8, static_cast<int16_t>((s16 >> 8) * 256)) << "frame " << i << ", 16-bit " << s16;
    halfStepOrMore += (s16 & 0xFF) >= 0x80 ? 1 : 0;
  }
  // Enough samples where rounding to nearest would differ.
  EXPECT_GT(halfStepOrMore, frames / 10);
}

// The song loops at its end instead of falling silent: the tone's one
// pattern of 64 rows at speed 6 and tempo 125 lasts 7.68 s.
TEST_F(MusicOutput, TheModulePlaysOnPastItsEnd) {
  MusicMachine machine;
  machine.keys = SB16_DEFAULT;
  ASSERT_TRUE(startMusicMachine(machine));
  PlayRun run;
  ASSERT_TRUE(playModule(tone(), 250, 9.0, run));
  const std::size_t end = run.playFrame + 7680 * 44100 / 1000;
  ASSERT_GT(run.stopFrame, end + 44100);
  EXPECT_EQ(quietTenths(run, end, end + 44100, 1000.0), 0);
}

// The way out of a run that ends early: the output stops at once and every
// module loaded is let go, the one playing and the others; the service can
// load and play afresh afterwards.
TEST_F(MusicOutput, FreeAllStopsTheOutputAndLetsGoOfEveryModule) {
  MusicMachine machine;
  machine.keys = SB16_DEFAULT;
  ASSERT_TRUE(startMusicMachine(machine));
  ASSERT_NE(musicLoad(tune().c_str()), nullptr);
  MusicModule* playing = musicLoad(tone().c_str());
  ASSERT_NE(playing, nullptr);
  musicPlay(playing);
  clockDelayMs(300);
  musicFreeAll();
  EXPECT_EQ(musicError, MUSIC_OK);
  const std::size_t freed = headlessAudio().size();
  clockDelayMs(500);
  PlayRun run;
  run.audio = headlessAudio();
  run.channels = 2;
  run.rate = 44100;
  EXPECT_GT(rmsOf(run, freed / 2 - 4410, freed / 2), 1000.0);
  EXPECT_TRUE(allZero(run, freed / 2, run.audio.size() / 2));
  // Nothing is left to free, and a new module plays as the first did.
  musicFreeAll();
  EXPECT_EQ(musicError, MUSIC_OK);
  MusicModule* again = musicLoad(tone().c_str());
  ASSERT_NE(again, nullptr);
  musicPlay(again);
  EXPECT_EQ(musicError, MUSIC_OK);
  clockDelayMs(300);
  musicFree(again);
  run.audio = headlessAudio();
  EXPECT_GT(rmsOf(run, run.audio.size() / 2 - 4410, run.audio.size() / 2), 1000.0);
}
