// SPDX-License-Identifier: GPL-2.0-or-later
// The PC keyboard as the keyboard controller reports it: which set-1 make code
// and which BIOS character a physical key sends. Keys are named by their USB
// HID usage (page 7), the numbering that SDL's scancodes and the browser's key
// codes both map onto, so every host shares this one table.
#pragma once

#include <cstdint>

namespace usage {
constexpr uint16_t A = 0x04; // .. Z = 0x1D
constexpr uint16_t M = 0x10;
constexpr uint16_t Z = 0x1D;
constexpr uint16_t DIGIT_1 = 0x1E; // .. DIGIT_0 = 0x27: the row runs 1 to 0
constexpr uint16_t DIGIT_0 = 0x27;
constexpr uint16_t ENTER = 0x28;
constexpr uint16_t ESCAPE = 0x29;
constexpr uint16_t BACKSPACE = 0x2A;
constexpr uint16_t TAB = 0x2B;
constexpr uint16_t SPACE = 0x2C;
constexpr uint16_t MINUS = 0x2D;
constexpr uint16_t EQUALS = 0x2E;
constexpr uint16_t LEFT_BRACKET = 0x2F;
constexpr uint16_t RIGHT_BRACKET = 0x30;
constexpr uint16_t BACKSLASH = 0x31;
constexpr uint16_t NON_US_HASH = 0x32;
constexpr uint16_t SEMICOLON = 0x33;
constexpr uint16_t APOSTROPHE = 0x34;
constexpr uint16_t GRAVE = 0x35;
constexpr uint16_t COMMA = 0x36;
constexpr uint16_t PERIOD = 0x37;
constexpr uint16_t SLASH = 0x38;
constexpr uint16_t CAPS_LOCK = 0x39;
constexpr uint16_t F1 = 0x3A; // .. F12 = 0x45
constexpr uint16_t F5 = 0x3E;
constexpr uint16_t F6 = 0x3F;
constexpr uint16_t F7 = 0x40;
constexpr uint16_t F8 = 0x41;
constexpr uint16_t F9 = 0x42;
constexpr uint16_t F10 = 0x43;
constexpr uint16_t F11 = 0x44;
constexpr uint16_t F12 = 0x45;
constexpr uint16_t PRINT_SCREEN = 0x46;
constexpr uint16_t SCROLL_LOCK = 0x47;
constexpr uint16_t PAUSE = 0x48;
constexpr uint16_t INSERT = 0x49;
constexpr uint16_t HOME = 0x4A;
constexpr uint16_t PAGE_UP = 0x4B;
constexpr uint16_t DELETE = 0x4C;
constexpr uint16_t END = 0x4D;
constexpr uint16_t PAGE_DOWN = 0x4E;
constexpr uint16_t RIGHT = 0x4F;
constexpr uint16_t LEFT = 0x50;
constexpr uint16_t DOWN = 0x51;
constexpr uint16_t UP = 0x52;
constexpr uint16_t NUM_LOCK = 0x53;
constexpr uint16_t KP_DIVIDE = 0x54;
constexpr uint16_t KP_MULTIPLY = 0x55;
constexpr uint16_t KP_MINUS = 0x56;
constexpr uint16_t KP_PLUS = 0x57;
constexpr uint16_t KP_ENTER = 0x58;
constexpr uint16_t KP_1 = 0x59; // .. KP_9 = 0x61, then KP_0, KP_PERIOD
constexpr uint16_t KP_0 = 0x62;
constexpr uint16_t KP_PERIOD = 0x63;
constexpr uint16_t NON_US_BACKSLASH = 0x64;
constexpr uint16_t APPLICATION = 0x65;
constexpr uint16_t LEFT_CTRL = 0xE0;
constexpr uint16_t LEFT_SHIFT = 0xE1;
constexpr uint16_t LEFT_ALT = 0xE2;
constexpr uint16_t LEFT_GUI = 0xE3;
constexpr uint16_t RIGHT_CTRL = 0xE4;
constexpr uint16_t RIGHT_SHIFT = 0xE5;
constexpr uint16_t RIGHT_ALT = 0xE6;
constexpr uint16_t RIGHT_GUI = 0xE7;
} // namespace usage

struct PcKey {
  uint8_t scanCode = 0; // set-1 make code (the byte after any E0 prefix)
  uint8_t ascii = 0;    // what the BIOS buffer gets with it; 0 for keys without a character
};

struct KeyLocks {
  bool shift = false;
  bool capsLock = false;
  bool numLock = false;
};

// A US layout, as a PC of the time had. False for keys a PC keyboard lacks.
bool pcKeyForUsage(uint16_t hidUsage, KeyLocks locks, PcKey& key);

// Shift, Ctrl, Alt, the logo keys and the locks: keys that do not by
// themselves count as "a key was pressed".
bool pcKeyIsModifier(uint16_t hidUsage);

// Set-1 make code and ASCII of a lower-case letter or a digit; false otherwise.
bool pcKeyForCharacter(char c, PcKey& key);
