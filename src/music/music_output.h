// SPDX-License-Identifier: GPL-2.0-or-later
// The card's stream through the host output (musicPlay, musicStop and
// musicFree, in music.h, drive it).
#pragma once

#include <cstdint>

// The platform's pull: fills `frames` frames for the chosen card.
void pullCardOutput(void* user, int16_t* out, int frames);
// Opens the host output for the chosen card; false when it cannot start.
bool startCardOutput();
