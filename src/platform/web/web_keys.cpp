// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/web/web_keys.h"

#include <algorithm>
#include <cstring>

namespace {

// Turns the browser's name for a physical key into a HID usage, and that usage into a PC key
// through pcKeyForUsage. webKeyUsage tries the regular families of names first and searches the
// CODES table last; 0 stands for no key. Separately, routePageKey decides who receives each key
// event. Its one memory between events is the router's browserKeys, so the same router must see
// presses and releases in the order they happen.
struct CodeUsage {
  const char* code;
  uint16_t usage;
};

// The codes whose names do not spell their usage: the letters ("KeyA"),
// digits ("Digit1"), function keys ("F1") and keypad digits ("Numpad1") are
// worked out below.
constexpr CodeUsage CODES[] = {
    {"Enter", usage::ENTER},
    {"Escape", usage::ESCAPE},
    {"Backspace", usage::BACKSPACE},
    {"Tab", usage::TAB},
    {"Space", usage::SPACE},
    {"Minus", usage::MINUS},
    {"Equal", usage::EQUALS},
    {"BracketLeft", usage::LEFT_BRACKET},
    {"BracketRight", usage::RIGHT_BRACKET},
    {"Backslash", usage::BACKSLASH},
    {"Semicolon", usage::SEMICOLON},
    {"Quote", usage::APOSTROPHE},
    {"Backquote", usage::GRAVE},
    {"Comma", usage::COMMA},
    {"Period", usage::PERIOD},
    {"Slash", usage::SLASH},
    {"CapsLock", usage::CAPS_LOCK},
    {"PrintScreen", usage::PRINT_SCREEN},
    {"ScrollLock", usage::SCROLL_LOCK},
    {"Pause", usage::PAUSE},
    {"Insert", usage::INSERT},
    {"Home", usage::HOME},
    {"PageUp", usage::PAGE_UP},
    {"Delete", usage::DELETE},
    {"End", usage::END},
    {"PageDown", usage::PAGE_DOWN},
    {"ArrowRight", usage::RIGHT},
    {"ArrowLeft", usage::LEFT},
    {"ArrowDown", usage::DOWN},
    {"ArrowUp", usage::UP},
    {"NumLock", usage::NUM_LOCK},
    {"NumpadDivide", usage::KP_DIVIDE},
    {"NumpadMultiply", usage::KP_MULTIPLY},
    {"NumpadSubtract", usage::KP_MINUS},
    {"NumpadAdd", usage::KP_PLUS},
    {"NumpadEnter", usage::KP_ENTER},
    {"NumpadDecimal", usage::KP_PERIOD},
    {"IntlBackslash", usage::NON_US_BACKSLASH},
    {"ContextMenu", usage::APPLICATION},
    {"ControlLeft", usage::LEFT_CTRL},
    {"ShiftLeft", usage::LEFT_SHIFT},
    {"AltLeft", usage::LEFT_ALT},
    {"MetaLeft", usage::LEFT_GUI},
    {"ControlRight", usage::RIGHT_CTRL},
    {"ShiftRight", usage::RIGHT_SHIFT},
    {"AltRight", usage::RIGHT_ALT},
    {"MetaRight", usage::RIGHT_GUI},
};

// The number after prefix, when code is prefix and 1 or 2 digits; -1 otherwise.
int numberAfter(const char* code, const char* prefix) {
  const std::size_t n = std::strlen(prefix);
  if (std::strncmp(code, prefix, n) != 0)
    return -1;
  const char* digits = code + n;
  const std::size_t length = std::strlen(digits);
  // A bare prefix stops here, and so does "NumpadAdd", whose three remaining characters leave it
  // for the CODES table. Two digits also keep value at 99 or less.
  if (length < 1 || length > 2)
    return -1;
  int value = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (digits[i] < '0' || digits[i] > '9')
      return -1;
    value = value * 10 + (digits[i] - '0');
  }
  return value;
}

} // namespace

uint16_t webKeyUsage(const char* code) {
  if (!code)
    return 0;
  // The tests run left to right, so code[3] and code[4] are read only once the characters before
  // them are known not to be the terminator. "KeyC" gives usage::A + 2.
  if (std::strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z' && code[4] == 0)
    return static_cast<uint16_t>(usage::A + (code[3] - 'A'));
  // HID puts 0 after 9, so zero needs its own case: "Digit7" gives DIGIT_1 + 6, "Digit0" gives
  // DIGIT_0 itself.
  if (const int d = numberAfter(code, "Digit"); d >= 0 && d <= 9)
    return static_cast<uint16_t>(d == 0 ? usage::DIGIT_0 : usage::DIGIT_1 + d - 1);
  if (const int d = numberAfter(code, "Numpad"); d >= 0 && d <= 9)
    return static_cast<uint16_t>(d == 0 ? usage::KP_0 : usage::KP_1 + d - 1);
  if (const int f = numberAfter(code, "F"); f >= 1 && f <= 12)
    return static_cast<uint16_t>(usage::F1 + f - 1);
  for (const CodeUsage& entry : CODES) {
    if (std::strcmp(entry.code, code) == 0)
      return entry.usage;
  }
  return 0;
}

bool webKeyFor(const char* code, KeyLocks locks, PcKey& key) {
  const uint16_t hid = webKeyUsage(code);
  return hid != 0 && pcKeyForUsage(hid, locks, key);
}

namespace {

// What a focused button, slider or panel does with a key of its own.
bool worksControl(uint16_t hid) {
  switch (hid) {
  case usage::TAB:
  case usage::ENTER:
  case usage::KP_ENTER:
  case usage::SPACE:
  case usage::ESCAPE:
  case usage::UP:
  case usage::DOWN:
  case usage::LEFT:
  case usage::RIGHT:
  case usage::PAGE_UP:
  case usage::PAGE_DOWN:
  case usage::HOME:
  case usage::END:
    return true;
  default:
    return false;
  }
}

} // namespace

PageKeyRoute routePageKey(PageKeyRouter& router, uint16_t hid, bool pressed, bool alt,
                          bool onControl) {
  auto& taken = router.browserKeys;
  // A usage is added below only when it is missing: key repeat would otherwise leave several
  // entries, a release erases just one, and the leftover would send later presses to the browser.
  const auto at = std::find(taken.begin(), taken.end(), hid);
  if (!pressed) {
    // Focus and Alt are not consulted on release: Enter pressed on a button still ends at the
    // browser after the focus has moved away.
    if (at != taken.end()) {
      taken.erase(at);
      return PageKeyRoute::Browser;
    }
  } else if (onControl && !alt && worksControl(hid)) {
    // Alt+Enter stays the viewer's; a key held down repeats to the same side.
    if (at == taken.end())
      taken.push_back(hid);
    return PageKeyRoute::Browser;
  } else if (at != taken.end()) {
    // Still held since a press on a control, though the focus has left it or Alt is now down.
    return PageKeyRoute::Browser;
  }
  return hid == usage::TAB ? PageKeyRoute::Both : PageKeyRoute::Show;
}
