// SPDX-License-Identifier: GPL-2.0-or-later
// Keys of the window as the keyboard controller sends them.
#include <gtest/gtest.h>

#include "platform/live/sdl_keys.h"
#include "platform/pc/pc.h"
#include "platform/viewer/key_names.h"

namespace {

// The expected scan code comes from pcKeyForCharacter, so the window's keys and the keys looked up
// by character must agree on each letter and digit. With no modifier held, a letter key must give
// the lower-case character.
TEST(LiveKeys, LettersAndDigitsSendTheirSetOneCodes) {
  for (char c = 'a'; c <= 'z'; ++c) {
    PcKey named{};
    ASSERT_TRUE(pcKeyForCharacter(c, named));
    PcKey key;
    // SDL numbers its letter keys in alphabetical order, so 'c' is tried as SDL_SCANCODE_A + 2.
    ASSERT_TRUE(sdlKeyFor(static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c - 'a')), 0, key));
    EXPECT_EQ(key.scanCode, named.scanCode) << c;
    EXPECT_EQ(key.ascii, static_cast<uint8_t>(c));
  }
  const char digits[] = "1234567890"; // SDL orders the row 1 to 0
  // Stops at 10 to leave out the string's terminator; i = 9 pairs SDL_SCANCODE_0 with '0'.
  for (int i = 0; i < 10; ++i) {
    PcKey named{};
    ASSERT_TRUE(pcKeyForCharacter(digits[i], named));
    PcKey key;
    ASSERT_TRUE(sdlKeyFor(static_cast<SDL_Scancode>(SDL_SCANCODE_1 + i), 0, key));
    EXPECT_EQ(key.scanCode, named.scanCode) << digits[i];
    EXPECT_EQ(key.ascii, static_cast<uint8_t>(digits[i]));
  }
}

// One key pressed without modifiers and the two codes it must give; ascii is 0 for a key that
// types no character.
struct NamedCase {
  SDL_Scancode scancode;
  uint8_t scanCode;
  uint8_t ascii;
};

class LivePcKeys : public testing::TestWithParam<NamedCase> {};

TEST_P(LivePcKeys, SendTheCodesTheShowAndTheDialogReadFor) {
  PcKey key;
  ASSERT_TRUE(sdlKeyFor(GetParam().scancode, 0, key));
  EXPECT_EQ(key.scanCode, GetParam().scanCode);
  EXPECT_EQ(key.ascii, GetParam().ascii);
}

// Return and the keypad's Enter must give the same pair, 0x1C and 0x0D. Left Alt is listed because
// it sends a scan code of its own.
INSTANTIATE_TEST_SUITE_P(
    Keys, LivePcKeys,
    testing::Values(
        NamedCase{SDL_SCANCODE_ESCAPE, 0x01, 0x1B}, NamedCase{SDL_SCANCODE_RETURN, 0x1C, 0x0D},
        NamedCase{SDL_SCANCODE_KP_ENTER, 0x1C, 0x0D}, NamedCase{SDL_SCANCODE_SPACE, 0x39, ' '},
        NamedCase{SDL_SCANCODE_UP, 0x48, 0}, NamedCase{SDL_SCANCODE_DOWN, 0x50, 0},
        NamedCase{SDL_SCANCODE_PAGEUP, 0x49, 0}, NamedCase{SDL_SCANCODE_PAGEDOWN, 0x51, 0},
        NamedCase{SDL_SCANCODE_LEFT, 0x4B, 0}, NamedCase{SDL_SCANCODE_RIGHT, 0x4D, 0},
        NamedCase{SDL_SCANCODE_BACKSPACE, 0x0E, 0x08}, NamedCase{SDL_SCANCODE_F1, 0x3B, 0},
        NamedCase{SDL_SCANCODE_F12, 0x58, 0}, NamedCase{SDL_SCANCODE_LALT, 0x38, 0}));

TEST(LiveKeys, ShiftAndCapsLockChooseTheCharacter) {
  PcKey key;
  ASSERT_TRUE(sdlKeyFor(SDL_SCANCODE_A, KMOD_LSHIFT, key));
  EXPECT_EQ(key.ascii, 'A');
  ASSERT_TRUE(sdlKeyFor(SDL_SCANCODE_A, KMOD_CAPS, key));
  EXPECT_EQ(key.ascii, 'A');
  // Shift undoes Caps Lock on a letter, so both together give lower case again.
  ASSERT_TRUE(sdlKeyFor(SDL_SCANCODE_A, KMOD_CAPS | KMOD_RSHIFT, key));
  EXPECT_EQ(key.ascii, 'a');
  // Shift changes only the character: the 1 key keeps scan code 0x02 while its ascii becomes '!'.
  ASSERT_TRUE(sdlKeyFor(SDL_SCANCODE_1, KMOD_LSHIFT, key));
  EXPECT_EQ(key.scanCode, 0x02);
  EXPECT_EQ(key.ascii, '!');
  ASSERT_TRUE(sdlKeyFor(SDL_SCANCODE_0, KMOD_LSHIFT, key));
  EXPECT_EQ(key.ascii, ')');
  ASSERT_TRUE(sdlKeyFor(SDL_SCANCODE_KP_8, 0, key));
  EXPECT_EQ(key.scanCode, SCAN_UP); // the keypad's 8 is the up arrow without Num Lock
  EXPECT_EQ(key.ascii, 0);
  ASSERT_TRUE(sdlKeyFor(SDL_SCANCODE_KP_8, KMOD_NUM, key));
  EXPECT_EQ(key.ascii, '8');
}

// Here the result alone tells the caller that there is no key to send.
TEST(LiveKeys, KeysAPcKeyboardLacksSendNothing) {
  PcKey key;
  EXPECT_FALSE(sdlKeyFor(SDL_SCANCODE_AUDIOPLAY, 0, key));
  EXPECT_FALSE(sdlKeyFor(SDL_SCANCODE_UNKNOWN, 0, key));
}

// Alt counts as a modifier too, while Escape, Space and letters do not.
TEST(LiveKeys, OnlyShiftsAndLocksAreModifiers) {
  EXPECT_TRUE(sdlKeyIsModifier(SDL_SCANCODE_LSHIFT));
  EXPECT_TRUE(sdlKeyIsModifier(SDL_SCANCODE_RALT));
  EXPECT_TRUE(sdlKeyIsModifier(SDL_SCANCODE_CAPSLOCK));
  EXPECT_FALSE(sdlKeyIsModifier(SDL_SCANCODE_ESCAPE));
  EXPECT_FALSE(sdlKeyIsModifier(SDL_SCANCODE_SPACE));
  EXPECT_FALSE(sdlKeyIsModifier(SDL_SCANCODE_A));
}

} // namespace
