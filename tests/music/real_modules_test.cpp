// SPDX-License-Identifier: GPL-2.0-or-later
// Modules made in Scream Tracker by people: the show's own and one that a
// Debian game ships, played through the default card.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "music/music.h"
#include "music/music_errors.h"
#include "music/music_run.h"
#include "platform/pc/pc.h"

namespace {

const std::string PACHI_MODULE = "/usr/share/pachi/music/stage1.s3m";
const std::string DEMO_MODULE = std::string(ZEBRANIUM_DATA_DIR) + "/demo.s3m";

// Three seconds through the Sound Blaster 16 that the emulators' default
// BLASTER line announces, at the show's amplification.
void expectAudibleOnlyWhilePlaying(const std::string& path) {
  MusicMachine machine;
  machine.keys = {SCAN_ENTER, SCAN_ENTER, SCAN_ENTER, SCAN_ENTER, SCAN_ENTER, SCAN_ENTER};
  ASSERT_TRUE(startMusicMachine(machine));
  PlayRun run;
  ASSERT_TRUE(playModule(path, 200, 3.0, run)) << "musicError " << musicError;
  EXPECT_EQ(run.rate, 44100);
  EXPECT_EQ(run.channels, 2);
  EXPECT_TRUE(allZero(run, 0, run.playFrame));
  EXPECT_TRUE(allZero(run, run.stopFrame, run.audio.size() / 2));
  EXPECT_GT(rmsOf(run, run.playFrame, run.stopFrame), 500.0);
  // Music has rests, but most tenths of a second carry sound.
  EXPECT_LE(quietTenths(run, run.playFrame, run.stopFrame, 100.0), 6);
}

} // namespace

TEST(RealModules, TheDebianGameModulePlaysThroughTheDefaultCard) {
  if (!std::filesystem::exists(PACHI_MODULE))
    GTEST_SKIP() << PACHI_MODULE << " is absent: install the Debian package pachi-data";
  expectAudibleOnlyWhilePlaying(PACHI_MODULE);
}

TEST(RealModules, TheShowsOwnModulePlaysThroughTheDefaultCard) {
  if (!std::filesystem::exists(DEMO_MODULE))
    GTEST_SKIP() << DEMO_MODULE << " is absent: build the data first";
  expectAudibleOnlyWhilePlaying(DEMO_MODULE);
}
