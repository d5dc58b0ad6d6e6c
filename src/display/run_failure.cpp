// SPDX-License-Identifier: GPL-2.0-or-later
#include "display/run_failure.h"

#include "display/screen.h"
#include "music/music.h"
#include "platform/pc/pc.h"

namespace {

constexpr int EXIT_ABANDONED = 255;

} // namespace

void abandonRun(const char* reason, uint8_t screen) {
  musicFreeAll();
  // The switch to text mode has to come before the reason is written, so that the message lands on
  // the fresh screen.
  if (screen == ABANDON_IN_TEXT_MODE)
    enterTextMode();
  consoleWriteError(reason);
  consoleWriteError("\n");
  processExit(EXIT_ABANDONED);
}
