// SPDX-License-Identifier: GPL-2.0-or-later
// Drawing the setup dialog on the 80x25 text screen.
#pragma once

#include "music/setup_dialog.h"

// Where the box stands, for the list now shown.
struct DialogBox {
  int top;
  int left;
  int width;
  int height;
  int firstItemRow;
};

constexpr uint8_t DIALOG_ATTRIBUTE_ITEM = 0x1F;      // white on blue
constexpr uint8_t DIALOG_ATTRIBUTE_HIGHLIGHT = 0x30; // black on cyan

DialogBox dialogBox(const SetupDialog& dialog);
void drawSetupDialog(const SetupDialog& dialog);
