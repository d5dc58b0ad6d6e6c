// What the keyboard controller sends for a key of the window: the set-1 make
// code and the character the BIOS buffer gets with it.
#pragma once

#include <SDL.h>

#include <cstdint>

struct LiveKey {
  uint8_t scanCode = 0; // set-1 make code (the byte after any E0 prefix)
  uint8_t ascii = 0;    // 0 for keys without a character
};

// A US layout, as a PC of the time had. False for keys a PC keyboard lacks.
bool liveKeyFor(SDL_Scancode scancode, uint16_t modifiers, LiveKey& key);

// Shift, Ctrl, Alt, the logo keys and the locks: keys that do not by
// themselves count as "a key was pressed".
bool liveKeyIsModifier(SDL_Scancode scancode);
