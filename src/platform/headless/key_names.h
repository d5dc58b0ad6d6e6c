// Keys by name, as the runner's --keys option spells them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/pc/key_table.h"

using NamedKey = PcKey;

// "esc", "enter", "up", "down", "pgup", "pgdn", "space", or one letter or
// digit. False for any other name.
bool keyByName(const std::string& name, NamedKey& key);

// Set-1 make code and ASCII of a lower-case letter or a digit; false otherwise.
bool keyForCharacter(char c, NamedKey& key);
