// SPDX-License-Identifier: GPL-2.0-or-later
// The setup dialog as a state machine over key presses: the device list,
// then the settings lists the chosen device uses.
#pragma once

#include <cstdint>

#include "music/card_probe.h"
#include "music/sound_devices.h"

constexpr int DIALOG_OPEN = 0;
constexpr int DIALOG_CHOSEN = 1;
constexpr int DIALOG_CANCELLED = 2;

constexpr int LIST_DEVICES = -1; // otherwise one of the SETTING_ lists

struct SetupDialog {
  CardProbe probe;
  int list;            // LIST_DEVICES or SETTING_*
  int highlight;       // row of the current list
  int deviceHighlight; // row of the device list, kept while in the settings
  SoundSetup setup;    // the device and settings chosen so far
  int status;          // DIALOG_*
};

void openSetupDialog(SetupDialog& dialog, const CardProbe& probe);
int dialogListLength(const SetupDialog& dialog);
// Up, Down, Page Up, Page Down, Enter and Escape act; other keys are ignored.
int pressDialogKey(SetupDialog& dialog, uint8_t scanCode);
