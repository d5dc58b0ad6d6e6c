// SPDX-License-Identifier: GPL-2.0-or-later
// Finding the sound cards from the variables DOS sets for them: BLASTER,
// ULTRASND and INTERWAVE.
#pragma once

#include "music/sound_devices.h"

struct CardProbe {
  bool blasterFound;
  int blasterDevice; // which Sound Blaster the T field names
  int blasterPort;
  int blasterIrq;
  int blasterDma;     // 8-bit channel (D)
  int blasterHighDma; // 16-bit channel (H), -1 when not given
  bool ultrasoundFound;
  int ultrasoundPort;
  int ultrasoundIrq;
  int ultrasoundDma;
  bool interwaveFound;
};

// The value of NAME in a "NAME=value" list ending with a null pointer, or
// null when absent.
const char* environmentValue(char** environment, const char* name);

void probeSoundCards(char** environment, bool hostAudio, CardProbe& probe);

// The first device of the list that probing found: the highlight starts on
// it and autodetect takes it. Never the speaker; "No sound" always answers.
int firstFoundDevice(const CardProbe& probe);

// The settings a device starts with in the dialog: what probing found for
// its card, else the card's factory settings; the best output mode it plays
// and the highest listed rate it plays in that mode.
SoundSetup setupForDevice(const CardProbe& probe, int device);
