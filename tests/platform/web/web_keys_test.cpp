// SPDX-License-Identifier: GPL-2.0-or-later
// Keys of the page (KeyboardEvent.code) as the keyboard controller sends them:
// the same set-1 codes and characters as the window's keys.
#include <gtest/gtest.h>

#include <string>

#include "platform/pc/pc.h"
#include "platform/web/web_keys.h"

namespace {

struct CodeCase {
  const char* code;
  uint8_t scanCode;
  uint8_t ascii;
};

class WebCodes : public testing::TestWithParam<CodeCase> {};

TEST_P(WebCodes, SendTheSetOneCodeAndCharacter) {
  PcKey key;
  ASSERT_TRUE(webKeyFor(GetParam().code, KeyLocks{}, key)) << GetParam().code;
  EXPECT_EQ(key.scanCode, GetParam().scanCode) << GetParam().code;
  EXPECT_EQ(key.ascii, GetParam().ascii) << GetParam().code;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, WebCodes,
    testing::Values(CodeCase{"Escape", SCAN_ESCAPE, 0x1B}, CodeCase{"Enter", SCAN_ENTER, 0x0D},
                    CodeCase{"NumpadEnter", SCAN_ENTER, 0x0D}, CodeCase{"Space", SCAN_SPACE, ' '},
                    CodeCase{"ArrowUp", SCAN_UP, 0}, CodeCase{"ArrowDown", SCAN_DOWN, 0},
                    CodeCase{"ArrowLeft", 0x4B, 0}, CodeCase{"ArrowRight", 0x4D, 0},
                    CodeCase{"PageUp", SCAN_PAGE_UP, 0}, CodeCase{"PageDown", SCAN_PAGE_DOWN, 0},
                    CodeCase{"Home", 0x47, 0}, CodeCase{"End", 0x4F, 0},
                    CodeCase{"KeyA", 0x1E, 'a'}, CodeCase{"KeyQ", 0x10, 'q'},
                    CodeCase{"KeyZ", 0x2C, 'z'}, CodeCase{"Digit1", 0x02, '1'},
                    CodeCase{"Digit9", 0x0A, '9'}, CodeCase{"Digit0", 0x0B, '0'},
                    CodeCase{"F1", 0x3B, 0}, CodeCase{"F10", 0x44, 0}, CodeCase{"F11", 0x57, 0},
                    CodeCase{"F12", 0x58, 0}, CodeCase{"Backspace", 0x0E, 0x08},
                    CodeCase{"Tab", 0x0F, 0x09}, CodeCase{"Minus", 0x0C, '-'},
                    CodeCase{"Quote", 0x28, '\''}, CodeCase{"Backquote", 0x29, '`'},
                    CodeCase{"IntlBackslash", 0x56, '\\'}, CodeCase{"Numpad8", SCAN_UP, 0},
                    CodeCase{"Numpad0", 0x52, 0}, CodeCase{"NumpadSubtract", 0x4A, '-'},
                    CodeCase{"ShiftLeft", 0x2A, 0}, CodeCase{"ShiftRight", 0x36, 0},
                    CodeCase{"ControlRight", 0x1D, 0}, CodeCase{"AltLeft", 0x38, 0},
                    CodeCase{"MetaLeft", 0x5B, 0}, CodeCase{"ContextMenu", 0x5D, 0}));

TEST(WebKeys, LocksChooseTheCharacterAsInTheWindow) {
  PcKey key;
  ASSERT_TRUE(webKeyFor("KeyA", KeyLocks{true, false, false}, key));
  EXPECT_EQ(key.ascii, 'A');
  ASSERT_TRUE(webKeyFor("KeyA", KeyLocks{true, true, false}, key));
  EXPECT_EQ(key.ascii, 'a');
  ASSERT_TRUE(webKeyFor("Digit1", KeyLocks{true, false, false}, key));
  EXPECT_EQ(key.ascii, '!');
  ASSERT_TRUE(webKeyFor("Numpad8", KeyLocks{false, false, true}, key));
  EXPECT_EQ(key.ascii, '8');
}

// The letters, digit rows and function keys are worked out from their names;
// near misses of those names are no keys at all.
TEST(WebKeys, CodesAPcKeyboardLacksSendNothing) {
  for (const char* code :
       {"", "Key", "KeyAA", "Keya", "KeyÄ", "Digit", "Digit10", "Digit-1", "F0", "F13", "F1a",
        "Numpad", "Numpad10", "MediaPlayPause", "AudioVolumeUp", "Lang1", "Fn", "enter"}) {
    PcKey key;
    EXPECT_EQ(webKeyUsage(code), 0) << code;
    EXPECT_FALSE(webKeyFor(code, KeyLocks{}, key)) << code;
  }
  PcKey key;
  EXPECT_FALSE(webKeyFor(nullptr, KeyLocks{}, key));
}

TEST(WebKeys, EveryFunctionKeyAndLetterIsItsOwnUsage) {
  for (int f = 1; f <= 12; ++f)
    EXPECT_EQ(webKeyUsage(("F" + std::to_string(f)).c_str()), usage::F1 + f - 1) << f;
  for (char c = 'A'; c <= 'Z'; ++c)
    EXPECT_EQ(webKeyUsage((std::string("Key") + c).c_str()), usage::A + (c - 'A')) << c;
}

struct PageStep {
  const char* code;
  bool pressed;
  bool alt;
  bool onControl; // a button, the slider or the help panel has the focus
  PageKeyRoute route;
};

// While a control of the page has the focus, the keys that work it are the
// browser's from press to release, wherever the focus goes in between;
// every other key, and every key on the picture, is the show's; Tab moves
// the focus everywhere and still reaches the machine from the picture.
TEST(WebKeys, ThePagesControlsTakeTheirOwnKeysFromPressToRelease) {
  const PageStep steps[] = {
      {"Enter", true, false, false, PageKeyRoute::Show},
      {"Enter", false, false, false, PageKeyRoute::Show},
      {"Tab", true, false, false, PageKeyRoute::Both},
      {"Tab", false, false, true, PageKeyRoute::Both}, // its press reached the machine
      {"Space", true, false, true, PageKeyRoute::Browser},
      {"Space", true, false, true, PageKeyRoute::Browser},   // repeats
      {"Space", false, false, false, PageKeyRoute::Browser}, // the focus moved on
      {"ArrowUp", true, false, true, PageKeyRoute::Browser},
      {"ArrowUp", false, false, true, PageKeyRoute::Browser},
      {"Escape", true, false, true, PageKeyRoute::Browser},
      {"Escape", false, false, true, PageKeyRoute::Browser},
      {"KeyA", true, false, true, PageKeyRoute::Show},
      {"KeyA", false, false, true, PageKeyRoute::Show},
      {"F9", true, false, true, PageKeyRoute::Show},
      {"F9", false, false, true, PageKeyRoute::Show},
      {"Enter", true, true, true, PageKeyRoute::Show}, // Alt+Enter stays the viewer's
      {"Enter", false, false, true, PageKeyRoute::Show},
      {"PageDown", true, false, false, PageKeyRoute::Show},
      {"PageDown", false, false, true, PageKeyRoute::Show}, // pressed on the picture
      {"Tab", true, false, true, PageKeyRoute::Browser},
      {"Tab", false, false, false, PageKeyRoute::Browser},
  };
  PageKeyRouter router;
  int n = 0;
  for (const PageStep& s : steps) {
    EXPECT_EQ(routePageKey(router, webKeyUsage(s.code), s.pressed, s.alt, s.onControl), s.route)
        << "step " << n << ": " << s.code << (s.pressed ? " down" : " up");
    ++n;
  }
  EXPECT_TRUE(router.browserKeys.empty());
}

} // namespace
