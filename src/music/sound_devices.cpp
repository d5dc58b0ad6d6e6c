// SPDX-License-Identifier: GPL-2.0-or-later
#include "music/sound_devices.h"

#include <cstdio>

namespace {

// Holds the device table and the choice lists behind the setup dialog, and works out how a chosen
// setup sounds. deviceUsesSetting decides which lists a device shows, and the choice lookups all
// go through it, so a list the device lacks counts as empty. highestPlayedRate and cardOutput
// share one rate ceiling, which depends on both the card and the output mode. The tables are
// constant and no state is kept between calls.
constexpr int PORT_CHOICES[] = {0x210, 0x220, 0x230, 0x240, 0x250, 0x260};
constexpr int IRQ_CHOICES[] = {2, 3, 4, 5, 7, 10, 11, 12, 15};
constexpr int DMA_CHOICES[] = {0, 1, 3, 5, 6, 7};
constexpr int RATE_CHOICES[] = {8000, 11025, 16000, 22050, 32000, 38000, 44100};
constexpr int MODE_CHOICES[] = {OUTPUT_MONO, OUTPUT_STEREO, OUTPUT_MONO_OVERSAMPLING,
                                OUTPUT_STEREO_OVERSAMPLING};

// The cards mix at 44.1 kHz in stereo whatever the dialog says.
constexpr int HARDWARE_MIX_RATE = 44100;

// The length comes from the array's type, so a choice added to a list is counted without another
// edit.
template <std::size_t N> constexpr int countOf(const int (&)[N]) {
  return static_cast<int>(N);
}

bool isStereoMode(int mode) {
  return mode == OUTPUT_STEREO || mode == OUTPUT_STEREO_OVERSAMPLING;
}

bool playsStereo(const SoundDevice& d, int mode) {
  return d.maxStereoRate > 0 && isStereoMode(mode);
}

// The highest rate the card plays in the channels a mode gives it.
int playedRateCeiling(const SoundDevice& d, int mode) {
  // The ceiling can drop with the mode: a Sound Blaster Pro reaches 44100 in mono but 22050 in
  // stereo.
  return playsStereo(d, mode) ? d.maxStereoRate : d.maxRate;
}

} // namespace

// Rows are found by the DEVICE_ constants, so their order must match the header. A row left out
// would still compile, shifting those after it and leaving a null name at the end.
const SoundDevice SOUND_DEVICES[DEVICE_COUNT] = {
    {"Autodetect best device", false, 0, 0, false, 0, false},
    {"AMD InterWave", true, 0, 0, false, 16, true},
    {"Gravis UltraSound", true, 0, 0, false, 16, true},
    {"Sound Blaster 1.0 or clone", true, 22050, 0, true, 8, false},
    {"Sound Blaster 1.5", true, 22050, 0, true, 8, false},
    {"Sound Blaster 2.0", true, 44100, 0, true, 8, false},
    {"Sound Blaster Pro", true, 44100, 22050, true, 8, false},
    {"Sound Blaster 16", true, 44100, 44100, true, 16, false},
    {"Internal Speaker", false, 16000, 0, true, 6, false},
    {"No sound", false, 0, 0, false, 0, false},
};

bool deviceUsesSetting(int device, int setting) {
  if (device < 0 || device >= DEVICE_COUNT)
    return false;
  const SoundDevice& d = SOUND_DEVICES[device];
  switch (setting) {
  case SETTING_PORT:
  case SETTING_IRQ:
  case SETTING_DMA:
    return d.usesCardResources;
  case SETTING_RATE:
    // The hardware-mixing cards have maxRate 0 and so show no rate list.
    return d.maxRate > 0;
  case SETTING_MODE:
    return d.outputModes;
  default:
    return false;
  }
}

int settingChoiceCount(int device, int setting) {
  if (!deviceUsesSetting(device, setting))
    return 0;
  switch (setting) {
  case SETTING_PORT:
    return countOf(PORT_CHOICES);
  case SETTING_IRQ:
    return countOf(IRQ_CHOICES);
  case SETTING_DMA:
    return countOf(DMA_CHOICES);
  case SETTING_RATE:
    return countOf(RATE_CHOICES);
  // Only SETTING_MODE gets here, because deviceUsesSetting has already turned unknown settings
  // away.
  default:
    return countOf(MODE_CHOICES);
  }
}

int settingChoiceValue(int device, int setting, int index) {
  // The count is 0 for a setting the device does not use, so every index then gives -1 and no
  // array is read.
  if (index < 0 || index >= settingChoiceCount(device, setting))
    return -1;
  switch (setting) {
  case SETTING_PORT:
    return PORT_CHOICES[index];
  case SETTING_IRQ:
    return IRQ_CHOICES[index];
  case SETTING_DMA:
    return DMA_CHOICES[index];
  case SETTING_RATE:
    return RATE_CHOICES[index];
  default:
    return MODE_CHOICES[index];
  }
}

int settingChoiceIndex(int device, int setting, int value) {
  const int n = settingChoiceCount(device, setting);
  for (int i = 0; i < n; ++i) {
    if (settingChoiceValue(device, setting, i) == value)
      return i;
  }
  return -1;
}

void settingChoiceText(int setting, int value, char* text, std::size_t size) {
  static const char* const MODE_NAMES[] = {"Mono", "Stereo", "Mono oversampling",
                                           "Stereo oversampling"};
  switch (setting) {
  case SETTING_PORT:
    // Ports are shown in hexadecimal: 0x220 becomes "220h".
    std::snprintf(text, size, "%Xh", static_cast<unsigned>(value));
    break;
  case SETTING_IRQ:
    std::snprintf(text, size, "IRQ %d", value);
    break;
  case SETTING_DMA:
    std::snprintf(text, size, "DMA %d", value);
    break;
  case SETTING_RATE:
    std::snprintf(text, size, "%d Hz", value);
    break;
  default:
    // MODE_NAMES is indexed by the OUTPUT_ values, so its order must follow theirs.
    std::snprintf(text, size, "%s", value >= 0 && value <= 3 ? MODE_NAMES[value] : "?");
    break;
  }
}

const char* settingTitle(int setting) {
  static const char* const TITLES[SETTING_COUNT] = {"Base port", "Interrupt (IRQ)", "DMA channel",
                                                    "Mixing rate", "Output mode"};
  return setting >= 0 && setting < SETTING_COUNT ? TITLES[setting] : "";
}

int bestOutputMode(int device) {
  if (!deviceUsesSetting(device, SETTING_MODE))
    return -1;
  return SOUND_DEVICES[device].maxStereoRate > 0 ? OUTPUT_STEREO_OVERSAMPLING
                                                 : OUTPUT_MONO_OVERSAMPLING;
}

int highestPlayedRate(int device, int outputMode) {
  if (!deviceUsesSetting(device, SETTING_RATE))
    return -1;
  const int ceiling = playedRateCeiling(SOUND_DEVICES[device], outputMode);
  // RATE_CHOICES ascends, so the last rate that fits is the highest: the speaker's ceiling of
  // 16000 passes 8000 and 11025 and ends on 16000.
  int best = RATE_CHOICES[0];
  for (const int rate : RATE_CHOICES) {
    if (rate <= ceiling)
      best = rate;
  }
  return best;
}

int setupValue(const SoundSetup& setup, int setting) {
  switch (setting) {
  case SETTING_PORT:
    return setup.port;
  case SETTING_IRQ:
    return setup.irq;
  case SETTING_DMA:
    return setup.dma;
  case SETTING_RATE:
    return setup.rate;
  default:
    return setup.outputMode;
  }
}

void setSetupValue(SoundSetup& setup, int setting, int value) {
  switch (setting) {
  case SETTING_PORT:
    setup.port = value;
    break;
  case SETTING_IRQ:
    setup.irq = value;
    break;
  case SETTING_DMA:
    setup.dma = value;
    break;
  case SETTING_RATE:
    setup.rate = value;
    break;
  default:
    setup.outputMode = value;
    break;
  }
}

CardOutput cardOutput(const SoundSetup& setup) {
  CardOutput out = {false, 0, 0, 0, false, false};
  // Leaves devices 1 to 8, which also keeps the table index below in range.
  if (setup.device <= DEVICE_AUTODETECT || setup.device >= DEVICE_NONE)
    return out;
  const SoundDevice& d = SOUND_DEVICES[setup.device];
  out.audible = true;
  out.bits = d.bits;
  // These cards must return before the ceiling is taken: their maxRate of 0 would give an output
  // rate of 0.
  if (d.hardwareMixing) {
    // The GF1 and InterWave synthesisers interpolate between sample points
    // in hardware.
    out.rate = HARDWARE_MIX_RATE;
    out.channels = 2;
    out.interpolate = true;
    out.amplified = false;
    return out;
  }
  const int ceiling = playedRateCeiling(d, setup.outputMode);
  // A rate of zero or less, or one above the ceiling, becomes the ceiling: 44100 on a Sound
  // Blaster Pro in stereo plays at 22050.
  out.rate = setup.rate > 0 && setup.rate < ceiling ? setup.rate : ceiling;
  out.channels = playsStereo(d, setup.outputMode) ? 2 : 1;
  // This follows the mode alone, so a mono card set to stereo oversampling still interpolates, on
  // one channel.
  out.interpolate = setup.outputMode == OUTPUT_MONO_OVERSAMPLING ||
                    setup.outputMode == OUTPUT_STEREO_OVERSAMPLING;
  out.amplified = true;
  return out;
}
