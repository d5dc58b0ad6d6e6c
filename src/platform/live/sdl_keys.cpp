// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/live/sdl_keys.h"

// Samples from across the numbering; a mismatch stops the build, since sdlKeyUsage is a plain
// cast.
static_assert(SDL_SCANCODE_A == usage::A && SDL_SCANCODE_0 == usage::DIGIT_0 &&
              SDL_SCANCODE_F12 == usage::F12 && SDL_SCANCODE_KP_PERIOD == usage::KP_PERIOD &&
              SDL_SCANCODE_APPLICATION == usage::APPLICATION &&
              SDL_SCANCODE_RGUI == usage::RIGHT_GUI && SDL_SCANCODE_PAUSE == usage::PAUSE);

// Either Shift key sets the shift flag. Ctrl and Alt in modifiers have no effect on the lookup.
bool sdlKeyFor(SDL_Scancode scancode, uint16_t modifiers, PcKey& key) {
  KeyLocks locks;
  locks.shift = (modifiers & KMOD_SHIFT) != 0;
  locks.capsLock = (modifiers & KMOD_CAPS) != 0;
  locks.numLock = (modifiers & KMOD_NUM) != 0;
  return pcKeyForUsage(sdlKeyUsage(scancode), locks, key);
}

// Used by WindowEvents::key to keep modifiers out of its press count.
bool sdlKeyIsModifier(SDL_Scancode scancode) {
  return scancode == SDL_SCANCODE_MODE || pcKeyIsModifier(sdlKeyUsage(scancode));
}
