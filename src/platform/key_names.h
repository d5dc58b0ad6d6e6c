// Keys by name, as the runner's --keys option spells them.
#pragma once

#include <cstdint>
#include <string>

struct NamedKey {
  uint8_t scanCode; // set-1 make code
  uint8_t ascii;    // what the BIOS buffer gets with it (0 for extended keys)
};

// "esc", "enter", "up", "down", "pgup", "pgdn", "space", or one letter or
// digit. False for any other name.
bool keyByName(const std::string& name, NamedKey& key);

// Set-1 make code and ASCII of a lower-case letter or a digit; false otherwise.
bool keyForCharacter(char c, NamedKey& key);
