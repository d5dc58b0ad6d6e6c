// SPDX-License-Identifier: GPL-2.0-or-later
// Stage 5: the credits in text mode, leaving the cursor where the farewell
// is to begin.
#include "display/screen.h"
#include "intro/closing_stages.h"
#include "platform/pc/pc.h"

namespace {

constexpr uint8_t LIGHT_GREEN = 10;
constexpr int CREDITS_COLUMN = 20;
constexpr int FAREWELL_ROW = 12;

struct CreditLine {
  int row;
  const char* text;
};

constexpr CreditLine CREDITS[] = {
    {6, "Coder:\n"},
    {7, "Tarnwick\n"},
    {9, "GFX:\n"},
    {10, "bRiMo\n"},
};

} // namespace

uint8_t runCredits() {
  enterTextMode();
  textColour(LIGHT_GREEN);
  for (const CreditLine& line : CREDITS) {
    textPosition(line.row, CREDITS_COLUMN);
    textOutput(line.text);
  }
  textPosition(FAREWELL_ROW, CREDITS_COLUMN);
  return 0;
}
