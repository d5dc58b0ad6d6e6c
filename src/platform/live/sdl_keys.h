// SPDX-License-Identifier: GPL-2.0-or-later
// What the keyboard controller sends for a key of the window: SDL numbers its
// scancodes by USB HID usage, so the shared PC key table answers directly.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/pc/key_table.h"

// The HID usage of an SDL scancode.
inline uint16_t sdlKeyUsage(SDL_Scancode scancode) {
  return static_cast<uint16_t>(scancode);
}

// False for keys a PC keyboard lacks; modifiers are SDL's key modifiers.
bool sdlKeyFor(SDL_Scancode scancode, uint16_t modifiers, PcKey& key);

// Shift, Ctrl, Alt, the logo keys and the locks: keys that do not by
// themselves count as "a key was pressed".
bool sdlKeyIsModifier(SDL_Scancode scancode);
