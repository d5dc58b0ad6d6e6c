// SPDX-License-Identifier: GPL-2.0-or-later
// The values musicError takes after a failure.
#pragma once

#include <cstdint>

constexpr int32_t MUSIC_OK = 0;
constexpr int32_t MUSIC_ERROR_CANCELLED = 1;       // Escape in the device list
constexpr int32_t MUSIC_ERROR_DEVICE_FAILED = 2;   // the chosen device did not start
constexpr int32_t MUSIC_ERROR_FILE_MISSING = 3;    // the module file cannot be opened
constexpr int32_t MUSIC_ERROR_FILE_UNREADABLE = 4; // opened, but reading it failed
constexpr int32_t MUSIC_ERROR_NOT_S3M = 5;         // not a Scream Tracker 3 module
constexpr int32_t MUSIC_ERROR_OUT_OF_MEMORY = 6;
constexpr int32_t MUSIC_ERROR_NO_DEVICE = 7; // playing before a device was chosen
constexpr int32_t MUSIC_ERROR_NO_MODULE = 8; // playing a null module
constexpr int32_t MUSIC_ERROR_CUT_SHORT = 9; // a part of the module lies past its end
constexpr int32_t MUSIC_ERROR_TOO_BIG = 10;  // past MODULE_FILE_LIMIT
