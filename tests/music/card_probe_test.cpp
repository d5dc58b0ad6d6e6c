// SPDX-License-Identifier: GPL-2.0-or-later
// Finding the cards from the environment strings DOS hands the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "music/card_probe.h"

namespace {

// Builds made-up environments, runs the card probe over them and checks which device is found
// first and which settings it starts with. probeOf turns a list of strings into the pointer array
// that probeSoundCards reads and returns the filled CardProbe, which the tests hand to
// firstFoundDevice and setupForDevice. The first two tests probe afresh for every case. The last
// one probes once and asks that single result about several devices, so there the device asked for
// is the only thing that changes.
struct ProbeCase {
  const char* why;
  std::vector<std::string> environment;
  bool hostAudio;
  int device; // first found
  // Port is compared as hex and the other two as decimal, the way BLASTER spells them: "A220 I10
  // D0" must give 0x220, 10 and 0. -1 means the device has no such setting.
  int port, irq, dma;
};

CardProbe probeOf(const std::vector<std::string>& strings, bool hostAudio) {
  // The array holds plain char pointers, which a const string cannot give, so the strings are
  // copied first. The copy must live until probeSoundCards returns, because the array points into
  // it.
  std::vector<std::string> copy = strings;
  std::vector<char*> environment;
  // The loop takes references so that each pointer leads into copy itself; a by-value loop
  // variable would be gone after its turn and leave the pointer dangling.
  for (std::string& s : copy)
    environment.push_back(s.data());
  // No count is passed to the probe, so the null pointer is what ends the list, also when there
  // are no strings at all.
  environment.push_back(nullptr);
  CardProbe probe;
  probeSoundCards(environment.data(), hostAudio, probe);
  return probe;
}

} // namespace

TEST(CardProbe, EnvironmentStringsToTheDeviceFoundAndItsSettings) {
  // In an ULTRASND row the first number is the port, the second the DMA channel and the fourth the
  // IRQ: "250,3,3,12,12" expects 0x250, DMA 3 and IRQ 12. A Sound Blaster 16 row takes its DMA
  // from H, so "D1 H7" expects 7, and without H it expects 5 whatever D says.
  const ProbeCase table[] = {
      {"nothing set, host plays sound: the emulators' default line",
       {},
       true,
       DEVICE_SB_16,
       0x220,
       5,
       5},
      {"nothing set, no host output", {"PATH=C:\\DOS"}, false, DEVICE_NONE, -1, -1, -1},
      {"SB 1.x", {"BLASTER=A220 I7 D1 T1"}, true, DEVICE_SB_10, 0x220, 7, 1},
      {"SB 2.0", {"BLASTER=A240 I5 D3 T3"}, true, DEVICE_SB_20, 0x240, 5, 3},
      {"SB Pro", {"BLASTER=A220 I5 D1 T2"}, true, DEVICE_SB_PRO, 0x220, 5, 1},
      {"SB Pro 2", {"BLASTER=A220 I10 D0 T4"}, true, DEVICE_SB_PRO, 0x220, 10, 0},
      {"SB Pro MCV", {"BLASTER=A230 I5 D1 T5"}, true, DEVICE_SB_PRO, 0x230, 5, 1},
      {"SB16 plays over its 16-bit channel",
       {"BLASTER=A220 I5 D1 H7 T6"},
       true,
       DEVICE_SB_16,
       0x220,
       5,
       7},
      {"SB16 without H: factory 16-bit channel",
       {"BLASTER=A260 I11 D3 T6"},
       true,
       DEVICE_SB_16,
       0x260,
       11,
       5},
      {"fields in any order, lower case, extra fields",
       {"BLASTER=t6 p330 h6 d1 i2 a210 E620"},
       true,
       DEVICE_SB_16,
       0x210,
       2,
       6},
      {"no T: a clone", {"BLASTER=A220 I5 D1"}, true, DEVICE_SB_10, 0x220, 5, 1},
      {"unknown model number: a clone", {"BLASTER=A220 I5 D1 T9"}, true, DEVICE_SB_10, 0x220, 5, 1},
      {"IRQ and DMA the driver cannot use fall back",
       {"BLASTER=A220 I9 D4 T1"},
       true,
       DEVICE_SB_10,
       0x220,
       5,
       1},
      {"a port outside 210h-260h is not found",
       {"BLASTER=A280 I5 D1 T6"},
       true,
       DEVICE_NONE,
       -1,
       -1,
       -1},
      {"no port", {"BLASTER=I5 D1 T6"}, true, DEVICE_NONE, -1, -1, -1},
      {"garbage", {"BLASTER=hello world"}, true, DEVICE_NONE, -1, -1, -1},
      {"huge numbers do not wrap into range",
       {"BLASTER=A1000000220 I5 D1 T6"},
       true,
       DEVICE_NONE,
       -1,
       -1,
       -1},
      {"set to nothing is unset (default line)", {"BLASTER="}, true, DEVICE_SB_16, 0x220, 5, 5},
      {"names must match whole",
       {"BLASTERX=A240 I7 D3 T1", "XULTRASND=240,1,1,11,7"},
       true,
       DEVICE_SB_16,
       0x220,
       5,
       5},
      {"UltraSound", {"ULTRASND=240,1,1,11,7"}, true, DEVICE_ULTRASOUND, 0x240, 11, 1},
      {"UltraSound with other resources",
       {"ULTRASND=220,5,5,7,7"},
       true,
       DEVICE_ULTRASOUND,
       0x220,
       7,
       5},
      {"UltraSound before a Sound Blaster",
       {"BLASTER=A220 I5 D1 T6", "ULTRASND=250,3,3,12,12"},
       true,
       DEVICE_ULTRASOUND,
       0x250,
       12,
       3},
      {"UltraSound at a port it cannot use",
       {"ULTRASND=300,1,1,11,7"},
       true,
       DEVICE_NONE,
       -1,
       -1,
       -1},
      {"UltraSound short line: factory IRQ",
       {"ULTRASND=260,6"},
       true,
       DEVICE_ULTRASOUND,
       0x260,
       11,
       6},
      {"InterWave first, resources from ULTRASND",
       {"ULTRASND=250,3,3,12,12", "INTERWAVE=C:\\IWAVE\\IW.INI", "BLASTER=A220 I5 D1 T6"},
       true,
       DEVICE_INTERWAVE,
       0x250,
       12,
       3},
      {"InterWave alone: factory resources",
       {"INTERWAVE=C:\\IWAVE\\IW.INI"},
       true,
       DEVICE_INTERWAVE,
       0x240,
       11,
       1},
      {"a card set in the environment is found without host output",
       {"BLASTER=A220 I5 D1 T4"},
       false,
       DEVICE_SB_PRO,
       0x220,
       5,
       1},
  };
  for (const ProbeCase& c : table) {
    // All rows fail at the same source lines, so the trace is what tells which row it was.
    SCOPED_TRACE(c.why);
    const CardProbe probe = probeOf(c.environment, c.hostAudio);
    const int device = firstFoundDevice(probe);
    EXPECT_EQ(device, c.device);
    // The setup is asked for the device just found, DEVICE_NONE included, which must come back as
    // itself with -1 in all three settings.
    const SoundSetup setup = setupForDevice(probe, device);
    EXPECT_EQ(setup.device, c.device);
    EXPECT_EQ(setup.port, c.port);
    EXPECT_EQ(setup.irq, c.irq);
    EXPECT_EQ(setup.dma, c.dma);
  }
}

// A variable that is set but useless must not bring back the default line: "BLASTER=A2" names port
// 2h, below the accepted range, and still has to end in DEVICE_NONE even when the host plays
// sound.
TEST(CardProbe, TheSpeakerIsNeverFoundAndNoSoundAlwaysAnswers) {
  for (bool hostAudio : {false, true}) {
    for (const std::vector<std::string>& env :
         {std::vector<std::string>{}, {"BLASTER=A2"}, {"ULTRASND=1"}}) {
      const int device = firstFoundDevice(probeOf(env, hostAudio));
      EXPECT_NE(device, DEVICE_SPEAKER);
      // Of the six combinations this leaves out one, host sound with an empty environment, where
      // the default line makes a Sound Blaster 16 the right answer.
      if (!hostAudio || !env.empty()) {
        EXPECT_EQ(device, DEVICE_NONE);
      }
    }
  }
}

TEST(CardProbe, StartingSettingsOfDevicesThatWereNotFound) {
  // Only an UltraSound is set: a Sound Blaster chosen by hand starts at the
  // factory jumpers, with the highest rate and best mode it offers.
  const CardProbe probe = probeOf({"ULTRASND=260,6,6,15,15"}, true);
  // The InterWave row shows that a device not found can still borrow from the environment: it
  // takes 0x260, IRQ 15 and DMA 6 from the ULTRASND line. Its rate and mode stay -1, as do all the
  // settings of DEVICE_NONE.
  const struct {
    int device;
    SoundSetup expected;
  } table[] = {
      {DEVICE_SB_10, {DEVICE_SB_10, 0x220, 5, 1, 22050, OUTPUT_MONO_OVERSAMPLING}},
      {DEVICE_SB_20, {DEVICE_SB_20, 0x220, 5, 1, 44100, OUTPUT_MONO_OVERSAMPLING}},
      {DEVICE_SB_PRO, {DEVICE_SB_PRO, 0x220, 5, 1, 22050, OUTPUT_STEREO_OVERSAMPLING}},
      {DEVICE_SB_16, {DEVICE_SB_16, 0x220, 5, 5, 44100, OUTPUT_STEREO_OVERSAMPLING}},
      {DEVICE_SPEAKER, {DEVICE_SPEAKER, -1, -1, -1, 16000, OUTPUT_MONO_OVERSAMPLING}},
      {DEVICE_INTERWAVE, {DEVICE_INTERWAVE, 0x260, 15, 6, -1, -1}},
      {DEVICE_NONE, {DEVICE_NONE, -1, -1, -1, -1, -1}},
  };
  for (const auto& row : table) {
    // The device number is also the index into SOUND_DEVICES, so that table needs a named entry
    // for each device listed here, DEVICE_NONE too.
    SCOPED_TRACE(SOUND_DEVICES[row.device].name);
    const SoundSetup s = setupForDevice(probe, row.device);
    EXPECT_EQ(s.device, row.expected.device);
    EXPECT_EQ(s.port, row.expected.port);
    EXPECT_EQ(s.irq, row.expected.irq);
    EXPECT_EQ(s.dma, row.expected.dma);
    EXPECT_EQ(s.rate, row.expected.rate);
    EXPECT_EQ(s.outputMode, row.expected.outputMode);
  }
}
