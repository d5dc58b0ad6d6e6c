// SPDX-License-Identifier: GPL-2.0-or-later
// Keys by name, as a --keys list spells them: the runner reads them, and the
// window and the page write the keys the show saw in the same words.
#pragma once

#include <string>

#include "platform/pc/key_table.h"

// "esc", "enter", "up", "down", "pgup", "pgdn", "space", one letter or
// digit, or any key as "x" and its make code in two hex digits, with "." and
// the BIOS character it gives in two more when it gives one ("x2a" is the
// left Shift, "x1e.41" a capital A). False for any other name.
bool keyByName(const std::string& name, PcKey& key);

// The name a key is written with: its word when it has one and gives that
// word's character, else the hex form.
std::string keyNameOf(const PcKey& key);

// The word --keys gives a make code; "" for a key without one.
std::string keyNameOf(uint8_t scanCode);
