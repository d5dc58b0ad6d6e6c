// SPDX-License-Identifier: GPL-2.0-or-later
// The sound engine step of start-up and its shutdown: they load and free
// loadedMusic (music/loaded_music.h).
#pragma once

#include <cstdint>

uint8_t startSoundEngine();
void stopSoundEngine();
