// SPDX-License-Identifier: GPL-2.0-or-later
// The device table: which lists each device shows, what they offer, and how
// a chosen setup sounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "music/sound_devices.h"

namespace {

// Checks the device table from the outside, through its lookup functions and never through its
// lists directly. This helper rebuilds a device's list by index, and the first test compares the
// results with lists written out here. The second test turns values into texts and indexes and
// back, and the third passes whole setups to cardOutput and compares the sound that comes out. The
// tests share only the constant lists below.
std::vector<int> choices(int device, int setting) {
  std::vector<int> values;
  // A count of zero skips the loop and returns an empty vector, which is how a device without the
  // setting comes out equal to NONE.
  for (int i = 0; i < settingChoiceCount(device, setting); ++i)
    values.push_back(settingChoiceValue(device, setting, i));
  return values;
}

// Written out as literals, so a value added, dropped or moved in the device table shows up as a
// mismatch. Order counts, because vectors compare position by position.
const std::vector<int> PORTS = {0x210, 0x220, 0x230, 0x240, 0x250, 0x260};
const std::vector<int> IRQS = {2, 3, 4, 5, 7, 10, 11, 12, 15};
const std::vector<int> DMAS = {0, 1, 3, 5, 6, 7};
const std::vector<int> RATES = {8000, 11025, 16000, 22050, 32000, 38000, 44100};
// The positions matter beyond this list: the index lookups below expect stereo at 1 and mono
// oversampling at 2.
const std::vector<int> MODES = {OUTPUT_MONO, OUTPUT_STEREO, OUTPUT_MONO_OVERSAMPLING,
                                OUTPUT_STEREO_OVERSAMPLING};
const std::vector<int> NONE = {};

// One expected row of the device table. The five lists have the same type and are filled by
// position, so two swapped in a row would still compile; keep them in the order port, IRQ, DMA,
// rate, mode.
struct DeviceLists {
  int device;
  const char* name;
  std::vector<int> ports, irqs, dmas, rates, modes;
};

} // namespace

// Every card that shows the rate or the mode list shows all of it.
TEST(SoundDevices, ListOrderNamesAndTheSettingsEachDeviceOffers) {
  // Each device needs exactly one row. The checks find a device by the row's first field, so the
  // order of the rows themselves is free.
  const DeviceLists table[] = {
      {DEVICE_AUTODETECT, "Autodetect best device", NONE, NONE, NONE, NONE, NONE},
      {DEVICE_INTERWAVE, "AMD InterWave", PORTS, IRQS, DMAS, NONE, NONE},
      {DEVICE_ULTRASOUND, "Gravis UltraSound", PORTS, IRQS, DMAS, NONE, NONE},
      {DEVICE_SB_10, "Sound Blaster 1.0 or clone", PORTS, IRQS, DMAS, RATES, MODES},
      {DEVICE_SB_15, "Sound Blaster 1.5", PORTS, IRQS, DMAS, RATES, MODES},
      {DEVICE_SB_20, "Sound Blaster 2.0", PORTS, IRQS, DMAS, RATES, MODES},
      {DEVICE_SB_PRO, "Sound Blaster Pro", PORTS, IRQS, DMAS, RATES, MODES},
      {DEVICE_SB_16, "Sound Blaster 16", PORTS, IRQS, DMAS, RATES, MODES},
      {DEVICE_SPEAKER, "Internal Speaker", NONE, NONE, NONE, RATES, MODES},
      {DEVICE_NONE, "No sound", NONE, NONE, NONE, NONE, NONE},
  };
  // A device added to the enumeration without a row here stops the test at this point, before the
  // loop can pass with that device left out.
  ASSERT_EQ(std::size(table), static_cast<std::size_t>(DEVICE_COUNT));
  for (const DeviceLists& row : table) {
    SCOPED_TRACE(row.name);
    EXPECT_STREQ(SOUND_DEVICES[row.device].name, row.name);
    EXPECT_EQ(choices(row.device, SETTING_PORT), row.ports);
    EXPECT_EQ(choices(row.device, SETTING_IRQ), row.irqs);
    EXPECT_EQ(choices(row.device, SETTING_DMA), row.dmas);
    EXPECT_EQ(choices(row.device, SETTING_RATE), row.rates);
    EXPECT_EQ(choices(row.device, SETTING_MODE), row.modes);
    // Ties the yes-or-no answer to the list length for every setting. The speaker, for example,
    // must answer true for rate and mode and false for port, IRQ and DMA.
    for (int s = 0; s < SETTING_COUNT; ++s)
      EXPECT_EQ(deviceUsesSetting(row.device, s), settingChoiceCount(row.device, s) > 0);
  }
}

TEST(SoundDevices, ChoiceTextsAndIndexLookups) {
  // The longest text below, "Stereo oversampling", takes 20 bytes with its terminator, so nothing
  // is cut short.
  char text[32];
  // A port is shown in hexadecimal with a trailing h, while IRQ, DMA and rate are shown in
  // decimal.
  const struct {
    int setting, value;
    const char* text;
  } texts[] = {{SETTING_PORT, 0x220, "220h"},
               {SETTING_IRQ, 10, "IRQ 10"},
               {SETTING_DMA, 5, "DMA 5"},
               {SETTING_RATE, 22050, "22050 Hz"},
               {SETTING_MODE, OUTPUT_STEREO_OVERSAMPLING, "Stereo oversampling"},
               {SETTING_MODE, OUTPUT_MONO, "Mono"}};
  for (const auto& t : texts) {
    settingChoiceText(t.setting, t.value, text, sizeof text);
    EXPECT_STREQ(text, t.text);
  }
  // 44100 is the seventh entry of RATES, hence index 6.
  EXPECT_EQ(settingChoiceIndex(DEVICE_SB_16, SETTING_RATE, 44100), 6);
  EXPECT_EQ(settingChoiceIndex(DEVICE_SB_PRO, SETTING_RATE, 44100), 6); // listed, played lower
  // The lookup wants an exact value: 44000 is not taken for its neighbour 44100, and -1 means not
  // listed.
  EXPECT_EQ(settingChoiceIndex(DEVICE_SB_PRO, SETTING_RATE, 44000), -1);
  // A card that plays only mono still lists the stereo modes, so the indexes are the same as on a
  // stereo card.
  EXPECT_EQ(settingChoiceIndex(DEVICE_SB_20, SETTING_MODE, OUTPUT_STEREO), 1);
  EXPECT_EQ(settingChoiceIndex(DEVICE_SB_20, SETTING_MODE, OUTPUT_MONO_OVERSAMPLING), 2);
  EXPECT_EQ(settingChoiceValue(DEVICE_SB_10, SETTING_RATE, 6), 44100);
  // Seven rates give the valid indexes 0 to 6. The next two lines show that a device without the
  // setting has no valid index at all, not even 0.
  EXPECT_EQ(settingChoiceValue(DEVICE_SB_10, SETTING_RATE, 7), -1); // past the end
  EXPECT_EQ(settingChoiceValue(DEVICE_ULTRASOUND, SETTING_RATE, 0), -1);
  EXPECT_EQ(settingChoiceValue(DEVICE_NONE, SETTING_PORT, 0), -1);
}

TEST(SoundDevices, HowEachSetupSounds) {
  // A setup and the output it must give. Settings the device does not offer are -1 in the setup.
  struct Row {
    SoundSetup setup;
    CardOutput expected;
  };
  // The highest rate depends on the channels, so those have to be settled first: the Sound Blaster
  // Pro keeps 44100 in mono but drops to 22050 in stereo, and 16000 in stereo passes unchanged.
  // Falling back to mono does not lose the oversampling: stereo oversampling on the Sound Blaster
  // 1.0 gives one channel with interpolation still on.
  const Row table[] = {
      // Mixed on the card: 16-bit stereo at 44.1 kHz, not amplified.
      {{DEVICE_INTERWAVE, 0x240, 11, 1, -1, -1}, {true, 44100, 2, 16, true, false}},
      {{DEVICE_ULTRASOUND, 0x240, 11, 1, -1, -1}, {true, 44100, 2, 16, true, false}},
      {{DEVICE_SB_10, 0x220, 5, 1, 22050, OUTPUT_MONO}, {true, 22050, 1, 8, false, true}},
      {{DEVICE_SB_15, 0x220, 5, 1, 11025, OUTPUT_MONO_OVERSAMPLING},
       {true, 11025, 1, 8, true, true}},
      {{DEVICE_SB_20, 0x220, 5, 1, 44100, OUTPUT_MONO}, {true, 44100, 1, 8, false, true}},
      {{DEVICE_SB_PRO, 0x220, 5, 1, 22050, OUTPUT_STEREO}, {true, 22050, 2, 8, false, true}},
      {{DEVICE_SB_PRO, 0x220, 5, 1, 16000, OUTPUT_MONO_OVERSAMPLING},
       {true, 16000, 1, 8, true, true}},
      {{DEVICE_SB_16, 0x220, 5, 5, 44100, OUTPUT_STEREO_OVERSAMPLING},
       {true, 44100, 2, 16, true, true}},
      {{DEVICE_SB_16, 0x220, 5, 5, 32000, OUTPUT_MONO}, {true, 32000, 1, 16, false, true}},
      {{DEVICE_SPEAKER, -1, -1, -1, 8000, OUTPUT_MONO}, {true, 8000, 1, 6, false, true}},
      // A choice beyond the card is played at the nearest it can: the
      // stereo modes in mono on a mono card, a rate above what it plays in
      // those channels at its highest.
      {{DEVICE_SB_10, 0x220, 5, 1, 44100, OUTPUT_STEREO_OVERSAMPLING},
       {true, 22050, 1, 8, true, true}},
      {{DEVICE_SB_15, 0x220, 5, 1, 32000, OUTPUT_STEREO}, {true, 22050, 1, 8, false, true}},
      {{DEVICE_SB_20, 0x220, 5, 1, 44100, OUTPUT_STEREO}, {true, 44100, 1, 8, false, true}},
      {{DEVICE_SB_PRO, 0x220, 5, 1, 44100, OUTPUT_STEREO_OVERSAMPLING},
       {true, 22050, 2, 8, true, true}},
      {{DEVICE_SB_PRO, 0x220, 5, 1, 38000, OUTPUT_STEREO}, {true, 22050, 2, 8, false, true}},
      {{DEVICE_SB_PRO, 0x220, 5, 1, 44100, OUTPUT_MONO}, {true, 44100, 1, 8, false, true}},
      {{DEVICE_SB_PRO, 0x220, 5, 1, 16000, OUTPUT_STEREO}, {true, 16000, 2, 8, false, true}},
      {{DEVICE_SB_16, 0x220, 5, 5, 38000, OUTPUT_STEREO}, {true, 38000, 2, 16, false, true}},
      {{DEVICE_SPEAKER, -1, -1, -1, 44100, OUTPUT_STEREO}, {true, 16000, 1, 6, false, true}},
      {{DEVICE_SPEAKER, -1, -1, -1, 11025, OUTPUT_STEREO_OVERSAMPLING},
       {true, 11025, 1, 6, true, true}},
      {{DEVICE_NONE, -1, -1, -1, -1, -1}, {false, 0, 0, 0, false, false}},
  };
  for (const Row& row : table) {
    // Several rows share a device, so the rate and the mode are added to tell them apart in a
    // failure.
    SCOPED_TRACE(std::string(SOUND_DEVICES[row.setup.device].name) + " at " +
                 std::to_string(row.setup.rate) + ", mode " + std::to_string(row.setup.outputMode));
    const CardOutput out = cardOutput(row.setup);
    // Compared field by field, so a failure names the property that differs.
    EXPECT_EQ(out.audible, row.expected.audible);
    EXPECT_EQ(out.rate, row.expected.rate);
    EXPECT_EQ(out.channels, row.expected.channels);
    EXPECT_EQ(out.bits, row.expected.bits);
    EXPECT_EQ(out.interpolate, row.expected.interpolate);
    EXPECT_EQ(out.amplified, row.expected.amplified);
  }
}
