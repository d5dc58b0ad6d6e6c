/*
 * Translates SDL key events into the shared PC key table's terms: the scancode passes unchanged as
 * a HID usage and the modifier bits become lock flags.
 */
#include "platform/live/live_keys.h"

// SDL numbers its scancodes by USB HID usage; the shared table relies on it.
static_assert(SDL_SCANCODE_A == usage::A && SDL_SCANCODE_0 == usage::DIGIT_0 &&
              SDL_SCANCODE_F12 == usage::F12 && SDL_SCANCODE_KP_PERIOD == usage::KP_PERIOD &&
              SDL_SCANCODE_APPLICATION == usage::APPLICATION &&
              SDL_SCANCODE_RGUI == usage::RIGHT_GUI);

bool liveKeyFor(SDL_Scancode scancode, uint16_t modifiers, LiveKey& key) {
  KeyLocks locks;
  locks.shift = (modifiers & KMOD_SHIFT) != 0;
  locks.capsLock = (modifiers & KMOD_CAPS) != 0;
  locks.numLock = (modifiers & KMOD_NUM) != 0;
  return pcKeyForUsage(static_cast<uint16_t>(scancode), locks, key);
}

// SDL_SCANCODE_MODE is SDL's own number, not a HID keyboard usage, so it is tested before the
// table.
bool liveKeyIsModifier(SDL_Scancode scancode) {
  return scancode == SDL_SCANCODE_MODE || pcKeyIsModifier(static_cast<uint16_t>(scancode));
}

// liveKeyFor does not consult this list, so callers must ask here first. F11 is not kept.
bool liveKeyIsViewers(SDL_Scancode scancode) {
  switch (scancode) {
  case SDL_SCANCODE_F7:
  case SDL_SCANCODE_F8:
  case SDL_SCANCODE_F9:
  case SDL_SCANCODE_F10:
  case SDL_SCANCODE_F12:
  case SDL_SCANCODE_PAUSE:
    return true;
  default:
    return false;
  }
}
