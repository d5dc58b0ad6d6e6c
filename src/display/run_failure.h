// SPDX-License-Identifier: GPL-2.0-or-later
// The one way out of a stage that cannot go on (a sprite without memory, a
// scene it cannot start): the music stopped and freed, the reason on
// standard error, exit status 255.
#pragma once

#include <cstdint>

// Where the reason is written: over whatever the screen shows, or on a
// fresh text screen.
constexpr uint8_t ABANDON_ON_SCREEN = 0;
constexpr uint8_t ABANDON_IN_TEXT_MODE = 1;

[[noreturn]] void abandonRun(const char* reason, uint8_t screen);
