// SPDX-License-Identifier: GPL-2.0-or-later
#include "music/loaded_music.h"

// Defines the shared module pointer, null until a module is stored in it.
MusicModule* loadedMusic = nullptr;
