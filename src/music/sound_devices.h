// SPDX-License-Identifier: GPL-2.0-or-later
// The devices of the setup dialog, the settings each one uses, and the sound
// each one makes through the host's output.
#pragma once

#include <cstddef>

// Rows of the device list, in the order the dialog shows them.
constexpr int DEVICE_AUTODETECT = 0;
constexpr int DEVICE_INTERWAVE = 1;
constexpr int DEVICE_ULTRASOUND = 2;
constexpr int DEVICE_SB_10 = 3;
constexpr int DEVICE_SB_15 = 4;
constexpr int DEVICE_SB_20 = 5;
constexpr int DEVICE_SB_PRO = 6;
constexpr int DEVICE_SB_16 = 7;
constexpr int DEVICE_SPEAKER = 8;
constexpr int DEVICE_NONE = 9;
constexpr int DEVICE_COUNT = 10;

// The settings lists that may follow the device list, in this order.
constexpr int SETTING_PORT = 0;
constexpr int SETTING_IRQ = 1;
constexpr int SETTING_DMA = 2;
constexpr int SETTING_RATE = 3;
constexpr int SETTING_MODE = 4;
constexpr int SETTING_COUNT = 5;

constexpr int OUTPUT_MONO = 0;
constexpr int OUTPUT_STEREO = 1;
constexpr int OUTPUT_MONO_OVERSAMPLING = 2;
constexpr int OUTPUT_STEREO_OVERSAMPLING = 3;

struct SoundDevice {
  const char* name;
  bool usesCardResources; // port, IRQ and DMA lists
  int maxRate;            // highest rate it plays in mono; 0: no rate list
  int maxStereoRate;      // highest rate it plays in stereo; 0: mono only
  bool outputModes;       // output mode list shown
  int bits;               // sample resolution of what the card plays
  bool hardwareMixing;    // mixed on the card: amplification has no effect
};

extern const SoundDevice SOUND_DEVICES[DEVICE_COUNT];

// What the user chose (or autodetect found): a device and its settings.
struct SoundSetup {
  int device;
  int port;
  int irq;
  int dma;
  int rate;
  int outputMode;
};

bool deviceUsesSetting(int device, int setting);
// The choices a device offers in one settings list: every device that shows
// a list shows all of it; a card plays what it cannot at the nearest it can.
int settingChoiceCount(int device, int setting);
int settingChoiceValue(int device, int setting, int index);
// Index of a value among a device's choices, or -1.
int settingChoiceIndex(int device, int setting, int value);
void settingChoiceText(int setting, int value, char* text, std::size_t size);
const char* settingTitle(int setting);

// The best output mode a device plays, and the highest listed rate it plays
// in that mode: where its lists start when nothing was found.
int bestOutputMode(int device);
int highestPlayedRate(int device, int outputMode);

int setupValue(const SoundSetup& setup, int setting);
void setSetupValue(SoundSetup& setup, int setting, int value);

// How a chosen setup sounds through the host output: a mono card plays the
// stereo modes in mono, and a rate above what the card plays in those
// channels at the highest it does.
struct CardOutput {
  bool audible; // false for "No sound": nothing is opened
  int rate;
  int channels;
  int bits;
  bool interpolate;
  bool amplified; // software mix: amplification scales it
};

CardOutput cardOutput(const SoundSetup& setup);
