// What the keyboard controller sends for a key of the window: the shared PC
// key table, looked up by SDL's scancode (a USB HID usage).
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/pc/key_table.h"

using LiveKey = PcKey;

// False for keys a PC keyboard lacks.
bool liveKeyFor(SDL_Scancode scancode, uint16_t modifiers, LiveKey& key);

// Shift, Ctrl, Alt, the logo keys and the locks: keys that do not by
// themselves count as "a key was pressed".
bool liveKeyIsModifier(SDL_Scancode scancode);

// The keys the window keeps for the viewer (F7 to F10, F12, Pause); the
// program never sees them.
bool liveKeyIsViewers(SDL_Scancode scancode);
