// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/pc/key_table.h"

#include "platform/pc/pc.h"

namespace {

// A row for a key that pcKeyForUsage does not compute. Make codes repeat (Pause and Num Lock both
// have 0x45), so a row cannot be found again from its make code.
struct KeyEntry {
  // USB HID usage; consecutive keys are written as offsets in the table, so usage::KP_1 + 6 is
  // keypad 7.
  uint16_t usage;
  uint8_t scanCode;
  char plain;
  // The character with Shift held, or 0 for none. For the keypad digits and period it goes unread,
  // as Num Lock decides there.
  char shifted;
};

// Everything but the letters and the digit row.
constexpr KeyEntry KEYS[] = {
    {usage::ESCAPE, SCAN_ESCAPE, 0x1B, 0x1B},
    {usage::ENTER, SCAN_ENTER, 0x0D, 0x0D},
    {usage::KP_ENTER, SCAN_ENTER, 0x0D, 0x0D},
    {usage::SPACE, SCAN_SPACE, ' ', ' '},
    {usage::BACKSPACE, 0x0E, 0x08, 0x08},
    {usage::TAB, 0x0F, 0x09, 0},
    {usage::MINUS, 0x0C, '-', '_'},
    {usage::EQUALS, 0x0D, '=', '+'},
    {usage::LEFT_BRACKET, 0x1A, '[', '{'},
    {usage::RIGHT_BRACKET, 0x1B, ']', '}'},
    {usage::BACKSLASH, 0x2B, '\\', '|'},
    {usage::NON_US_HASH, 0x2B, '\\', '|'},
    {usage::SEMICOLON, 0x27, ';', ':'},
    {usage::APOSTROPHE, 0x28, '\'', '"'},
    {usage::GRAVE, 0x29, '`', '~'},
    {usage::COMMA, 0x33, ',', '<'},
    {usage::PERIOD, 0x34, '.', '>'},
    {usage::SLASH, 0x35, '/', '?'},
    {usage::NON_US_BACKSLASH, 0x56, '\\', '|'},
    {usage::UP, SCAN_UP, 0, 0},
    {usage::DOWN, SCAN_DOWN, 0, 0},
    {usage::LEFT, 0x4B, 0, 0},
    {usage::RIGHT, 0x4D, 0, 0},
    {usage::PAGE_UP, SCAN_PAGE_UP, 0, 0},
    {usage::PAGE_DOWN, SCAN_PAGE_DOWN, 0, 0},
    {usage::HOME, 0x47, 0, 0},
    {usage::END, 0x4F, 0, 0},
    {usage::INSERT, 0x52, 0, 0},
    {usage::DELETE, 0x53, 0, 0},
    {usage::F1, 0x3B, 0, 0},
    {usage::F1 + 1, 0x3C, 0, 0},
    {usage::F1 + 2, 0x3D, 0, 0},
    {usage::F1 + 3, 0x3E, 0, 0},
    {usage::F1 + 4, 0x3F, 0, 0},
    {usage::F1 + 5, 0x40, 0, 0},
    {usage::F1 + 6, 0x41, 0, 0},
    {usage::F1 + 7, 0x42, 0, 0},
    {usage::F1 + 8, 0x43, 0, 0},
    {usage::F1 + 9, 0x44, 0, 0},
    {usage::F1 + 10, 0x57, 0, 0},
    {usage::F12, 0x58, 0, 0},
    {usage::PRINT_SCREEN, 0x37, 0, 0},
    {usage::SCROLL_LOCK, 0x46, 0, 0},
    {usage::PAUSE, 0x45, 0, 0},
    {usage::NUM_LOCK, 0x45, 0, 0},
    {usage::CAPS_LOCK, 0x3A, 0, 0},
    {usage::KP_DIVIDE, 0x35, '/', '/'},
    {usage::KP_MULTIPLY, 0x37, '*', '*'},
    {usage::KP_MINUS, 0x4A, '-', '-'},
    {usage::KP_PLUS, 0x4E, '+', '+'},
    {usage::KP_1 + 6, 0x47, '7', 0},
    {usage::KP_1 + 7, 0x48, '8', 0},
    {usage::KP_1 + 8, 0x49, '9', 0},
    {usage::KP_1 + 3, 0x4B, '4', 0},
    {usage::KP_1 + 4, 0x4C, '5', 0},
    {usage::KP_1 + 5, 0x4D, '6', 0},
    {usage::KP_1, 0x4F, '1', 0},
    {usage::KP_1 + 1, 0x50, '2', 0},
    {usage::KP_1 + 2, 0x51, '3', 0},
    {usage::KP_0, 0x52, '0', 0},
    {usage::KP_PERIOD, 0x53, '.', 0},
    {usage::LEFT_CTRL, 0x1D, 0, 0},
    {usage::RIGHT_CTRL, 0x1D, 0, 0},
    {usage::LEFT_SHIFT, 0x2A, 0, 0},
    {usage::RIGHT_SHIFT, 0x36, 0, 0},
    {usage::LEFT_ALT, 0x38, 0, 0},
    {usage::RIGHT_ALT, 0x38, 0, 0},
    {usage::LEFT_GUI, 0x5B, 0, 0},
    {usage::RIGHT_GUI, 0x5C, 0, 0},
    {usage::APPLICATION, 0x5D, 0, 0},
};

// Set-1 make codes of a to z.
constexpr uint8_t LETTER_SCAN[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                     0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                     0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// The shifted digit row of a US keyboard, 1 to 0.
constexpr char SHIFTED_DIGITS[] = "!@#$%^&*()";

} // namespace

// Capitals and punctuation are refused, and key is then left as it was. pcKeyForUsage builds on
// this for letters and digits, always passing the unshifted character.
bool pcKeyForCharacter(char c, PcKey& key) {
  if (c >= 'a' && c <= 'z') {
    // The make codes follow the rows of the keyboard, not the alphabet, hence the table: 'q' is
    // entry 16 and gives 0x10.
    key = {LETTER_SCAN[c - 'a'], static_cast<uint8_t>(c)};
    return true;
  }
  if (c >= '1' && c <= '9') {
    // The codes run on from 0x02 for '1', so '5' gives 0x06 and '9' gives 0x0A.
    key = {static_cast<uint8_t>(0x02 + (c - '1')), static_cast<uint8_t>(c)};
    return true;
  }
  // Zero sits after nine on the keyboard and takes the next code; the formula above would give it
  // 0x01, which is Escape.
  if (c == '0') {
    key = {0x0B, '0'};
    return true;
  }
  return false;
}

// Tries letters, then the digit row, then the table. Ctrl and Alt are not part of locks, so they
// cannot alter the character. On false, key is untouched.
bool pcKeyForUsage(uint16_t hidUsage, KeyLocks locks, PcKey& key) {
  PcKey plain{};
  if (hidUsage >= usage::A && hidUsage <= usage::Z) {
    const char letter = static_cast<char>('a' + (hidUsage - usage::A));
    pcKeyForCharacter(letter, plain);
    // True when exactly one of the two is on: Shift with Caps Lock types a small letter again.
    const bool upper = locks.shift != locks.capsLock;
    // The make code is that of the small letter in either case; only the character changes, 'q' -
    // 'a' + 'A' being 'Q'.
    key = {plain.scanCode, static_cast<uint8_t>(upper ? letter - 'a' + 'A' : letter)};
    return true;
  }
  if (hidUsage >= usage::DIGIT_1 && hidUsage <= usage::DIGIT_0) {
    const int index = hidUsage - usage::DIGIT_1; // 0 for "1" .. 9 for "0"
    pcKeyForCharacter(index == 9 ? '0' : static_cast<char>('1' + index), plain);
    // SHIFTED_DIGITS has the same order as the usages, so index 9 with Shift gives ')' and the
    // make code stays 0x0B. Caps Lock has no effect on this row.
    key = {plain.scanCode, locks.shift ? static_cast<uint8_t>(SHIFTED_DIGITS[index]) : plain.ascii};
    return true;
  }
  for (const KeyEntry& entry : KEYS) {
    if (entry.usage != hidUsage)
      continue;
    // Usages 0x59 to 0x63. Keypad Enter and the four operators end at 0x58, just below, and so
    // keep their characters whatever Num Lock says.
    const bool keypadDigit = hidUsage >= usage::KP_1 && hidUsage <= usage::KP_PERIOD;
    char c = locks.shift ? entry.shifted : entry.plain;
    // This replaces the choice made by Shift. With Num Lock off the key gives its make code and no
    // character, just as the matching navigation key does: keypad 7 and Home both give 0x47 and 0.
    if (keypadDigit)
      c = locks.numLock ? entry.plain : 0;
    key = {entry.scanCode, static_cast<uint8_t>(c)};
    return true;
  }
  return false;
}

// Decides by the usage alone, whatever the state of the locks. Every key listed here also has a
// row in KEYS, so pcKeyForUsage still returns a make code for it, with character 0.
bool pcKeyIsModifier(uint16_t hidUsage) {
  switch (hidUsage) {
  case usage::LEFT_CTRL:
  case usage::RIGHT_CTRL:
  case usage::LEFT_SHIFT:
  case usage::RIGHT_SHIFT:
  case usage::LEFT_ALT:
  case usage::RIGHT_ALT:
  case usage::LEFT_GUI:
  case usage::RIGHT_GUI:
  case usage::CAPS_LOCK:
  case usage::NUM_LOCK:
  case usage::SCROLL_LOCK:
    return true;
  default:
    return false;
  }
}
