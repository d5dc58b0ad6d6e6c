// SPDX-License-Identifier: GPL-2.0-or-later
// The run's one module: the sound engine step loads it, stage 2 plays it and
// shutdown frees it. It stands here, below the shell and the stages, so that
// both reach it downward and neither reaches into the other.
#pragma once

#include "music/music.h"

extern MusicModule* loadedMusic;
