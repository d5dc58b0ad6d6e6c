// SPDX-License-Identifier: GPL-2.0-or-later
#include "music/music_state.h"

#include <cstdio>

#include "music/music.h"
#include "music/music_errors.h"

// Defines the state shared across the music service, zeroed at program start, and records failures
// as a code plus one line of text.
int32_t musicError = MUSIC_OK;
char musicErrorMessage[160] = {};
MusicService musicService;

void noteMusicFailure(int32_t error, const char* subject, const char* reason) {
  musicError = error;
  // A line over 159 characters is cut and still null-terminated.
  if (subject)
    std::snprintf(musicErrorMessage, sizeof musicErrorMessage, "%s: %s", subject, reason);
  else
    std::snprintf(musicErrorMessage, sizeof musicErrorMessage, "%s", reason);
}
