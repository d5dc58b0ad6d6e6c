// SPDX-License-Identifier: GPL-2.0-or-later
// Keys by name, as the runner's --keys option spells them.
#pragma once

#include <string>

#include "platform/pc/key_table.h"

// "esc", "enter", "up", "down", "pgup", "pgdn", "space", or one letter or
// digit. False for any other name.
bool keyByName(const std::string& name, PcKey& key);

// The name --keys gives a make code; "" for a key it cannot name.
std::string keyNameOf(uint8_t scanCode);
