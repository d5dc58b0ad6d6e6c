// The sound engine step of start-up and its shutdown.
#pragma once

#include <cstdint>

#include "music/music.h"

// Loaded at start-up, freed at shutdown; only the sprite sequence plays it.
extern MusicModule* loadedMusic;

uint8_t startSoundEngine();
void stopSoundEngine();
