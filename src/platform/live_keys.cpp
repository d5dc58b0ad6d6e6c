/*
 * Turns a key of the SDL window into the make code and character a PC keyboard would give. Letters
 * and the digit row are worked out from their place in SDL's consecutive scancodes, with
 * keyForCharacter supplying the scan code; the remaining keys are looked up in a table. Nothing is
 * remembered between calls: Shift, Caps Lock and Num Lock come in with the modifiers argument. The
 * modifier test stands apart from the table and looks at the scancode alone.
 */
#include "platform/live_keys.h"

#include "platform/key_names.h"
#include "platform/pc.h"

namespace {

// One key outside the computed ranges. Several keys may share a make code (both Ctrl keys give
// 0x1D), so the table can only be read from scancode to make code.
struct KeyEntry {
  SDL_Scancode scancode;
  uint8_t scanCode;
  char plain;
  // Zero means no character, as for Shift+Tab. The keypad digits and the period hold 0 here, but
  // their lookup never reads this field.
  char shifted;
};

// Everything but the letters and the digit row.
constexpr KeyEntry KEYS[] = {
    {SDL_SCANCODE_ESCAPE, SCAN_ESCAPE, 0x1B, 0x1B},
    {SDL_SCANCODE_RETURN, SCAN_ENTER, 0x0D, 0x0D},
    {SDL_SCANCODE_KP_ENTER, SCAN_ENTER, 0x0D, 0x0D},
    {SDL_SCANCODE_SPACE, SCAN_SPACE, ' ', ' '},
    {SDL_SCANCODE_BACKSPACE, 0x0E, 0x08, 0x08},
    {SDL_SCANCODE_TAB, 0x0F, 0x09, 0},
    {SDL_SCANCODE_MINUS, 0x0C, '-', '_'},
    {SDL_SCANCODE_EQUALS, 0x0D, '=', '+'},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A, '[', '{'},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B, ']', '}'},
    {SDL_SCANCODE_BACKSLASH, 0x2B, '\\', '|'},
    {SDL_SCANCODE_NONUSHASH, 0x2B, '\\', '|'},
    {SDL_SCANCODE_SEMICOLON, 0x27, ';', ':'},
    {SDL_SCANCODE_APOSTROPHE, 0x28, '\'', '"'},
    {SDL_SCANCODE_GRAVE, 0x29, '`', '~'},
    {SDL_SCANCODE_COMMA, 0x33, ',', '<'},
    {SDL_SCANCODE_PERIOD, 0x34, '.', '>'},
    {SDL_SCANCODE_SLASH, 0x35, '/', '?'},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56, '\\', '|'},
    {SDL_SCANCODE_UP, SCAN_UP, 0, 0},
    {SDL_SCANCODE_DOWN, SCAN_DOWN, 0, 0},
    {SDL_SCANCODE_LEFT, 0x4B, 0, 0},
    {SDL_SCANCODE_RIGHT, 0x4D, 0, 0},
    {SDL_SCANCODE_PAGEUP, SCAN_PAGE_UP, 0, 0},
    {SDL_SCANCODE_PAGEDOWN, SCAN_PAGE_DOWN, 0, 0},
    {SDL_SCANCODE_HOME, 0x47, 0, 0},
    {SDL_SCANCODE_END, 0x4F, 0, 0},
    {SDL_SCANCODE_INSERT, 0x52, 0, 0},
    {SDL_SCANCODE_DELETE, 0x53, 0, 0},
    {SDL_SCANCODE_F1, 0x3B, 0, 0},
    {SDL_SCANCODE_F2, 0x3C, 0, 0},
    {SDL_SCANCODE_F3, 0x3D, 0, 0},
    {SDL_SCANCODE_F4, 0x3E, 0, 0},
    {SDL_SCANCODE_F5, 0x3F, 0, 0},
    {SDL_SCANCODE_F6, 0x40, 0, 0},
    {SDL_SCANCODE_F7, 0x41, 0, 0},
    {SDL_SCANCODE_F8, 0x42, 0, 0},
    {SDL_SCANCODE_F9, 0x43, 0, 0},
    {SDL_SCANCODE_F10, 0x44, 0, 0},
    {SDL_SCANCODE_F11, 0x57, 0, 0},
    {SDL_SCANCODE_F12, 0x58, 0, 0},
    {SDL_SCANCODE_PRINTSCREEN, 0x37, 0, 0},
    {SDL_SCANCODE_SCROLLLOCK, 0x46, 0, 0},
    {SDL_SCANCODE_PAUSE, 0x45, 0, 0},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45, 0, 0},
    {SDL_SCANCODE_CAPSLOCK, 0x3A, 0, 0},
    {SDL_SCANCODE_KP_DIVIDE, 0x35, '/', '/'},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37, '*', '*'},
    {SDL_SCANCODE_KP_MINUS, 0x4A, '-', '-'},
    {SDL_SCANCODE_KP_PLUS, 0x4E, '+', '+'},
    {SDL_SCANCODE_KP_7, 0x47, '7', 0},
    {SDL_SCANCODE_KP_8, 0x48, '8', 0},
    {SDL_SCANCODE_KP_9, 0x49, '9', 0},
    {SDL_SCANCODE_KP_4, 0x4B, '4', 0},
    {SDL_SCANCODE_KP_5, 0x4C, '5', 0},
    {SDL_SCANCODE_KP_6, 0x4D, '6', 0},
    {SDL_SCANCODE_KP_1, 0x4F, '1', 0},
    {SDL_SCANCODE_KP_2, 0x50, '2', 0},
    {SDL_SCANCODE_KP_3, 0x51, '3', 0},
    {SDL_SCANCODE_KP_0, 0x52, '0', 0},
    {SDL_SCANCODE_KP_PERIOD, 0x53, '.', 0},
    {SDL_SCANCODE_LCTRL, 0x1D, 0, 0},
    {SDL_SCANCODE_RCTRL, 0x1D, 0, 0},
    {SDL_SCANCODE_LSHIFT, 0x2A, 0, 0},
    {SDL_SCANCODE_RSHIFT, 0x36, 0, 0},
    {SDL_SCANCODE_LALT, 0x38, 0, 0},
    {SDL_SCANCODE_RALT, 0x38, 0, 0},
    {SDL_SCANCODE_LGUI, 0x5B, 0, 0},
    {SDL_SCANCODE_RGUI, 0x5C, 0, 0},
    {SDL_SCANCODE_APPLICATION, 0x5D, 0, 0},
};

// The shifted digit row of a US keyboard, 1 to 0.
constexpr char SHIFTED_DIGITS[] = "!@#$%^&*()";

} // namespace

// Ctrl and Alt do not change the character: Ctrl+C still gives 'c'. When the result is false, key
// keeps what the caller had in it.
bool liveKeyFor(SDL_Scancode scancode, uint16_t modifiers, LiveKey& key) {
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  NamedKey named{};
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    const char letter = static_cast<char>('a' + (scancode - SDL_SCANCODE_A));
    keyForCharacter(letter, named);
    // Shift and Caps Lock cancel each other, so either one alone gives a capital and both together
    // give a small letter.
    const bool upper = shift != ((modifiers & KMOD_CAPS) != 0);
    key = {named.scanCode, static_cast<uint8_t>(upper ? letter - 'a' + 'A' : letter)};
    return true;
  }
  // SDL numbers this row 1 to 9 and then 0, so "0" is the upper end of the range.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) {
    const int index = scancode - SDL_SCANCODE_1; // 0 for "1" .. 9 for "0"
    keyForCharacter(index == 9 ? '0' : static_cast<char>('1' + index), named);
    // Only Shift matters here, not Caps Lock. Shift+2 has index 1 and gives '@' with the make code
    // of the plain 2.
    key = {named.scanCode, shift ? static_cast<uint8_t>(SHIFTED_DIGITS[index]) : named.ascii};
    return true;
  }
  const bool numLock = (modifiers & KMOD_NUM) != 0;
  for (const KeyEntry& entry : KEYS) {
    if (entry.scancode != scancode)
      continue;
    // The range covers 1 to 9, 0 and the period; the keypad's operators and Enter lie below it and
    // follow Shift like other keys.
    const bool keypadDigit = scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_PERIOD;
    char c = shift ? entry.shifted : entry.plain;
    // Num Lock alone decides for these keys. Keypad 7 gives 0x47 with '7' when it is on, and 0x47
    // with 0 when it is off, the same as Home.
    if (keypadDigit)
      c = numLock ? entry.plain : 0;
    key = {entry.scanCode, static_cast<uint8_t>(c)};
    return true;
  }
  return false;
}

bool liveKeyIsModifier(SDL_Scancode scancode) {
  switch (scancode) {
  case SDL_SCANCODE_LCTRL:
  case SDL_SCANCODE_RCTRL:
  case SDL_SCANCODE_LSHIFT:
  case SDL_SCANCODE_RSHIFT:
  case SDL_SCANCODE_LALT:
  case SDL_SCANCODE_RALT:
  case SDL_SCANCODE_LGUI:
  case SDL_SCANCODE_RGUI:
  case SDL_SCANCODE_CAPSLOCK:
  case SDL_SCANCODE_NUMLOCKCLEAR:
  case SDL_SCANCODE_SCROLLLOCK:
  // This key has no entry in KEYS, so liveKeyFor returns false for it although it counts as a
  // modifier.
  case SDL_SCANCODE_MODE:
    return true;
  default:
    return false;
  }
}
