// What the keyboard controller sends for a key of the page: the browser names
// a physical key by its KeyboardEvent.code, which maps one to one onto a USB
// HID usage, and the shared PC key table does the rest.
#pragma once

#include <cstdint>

#include "platform/pc/key_table.h"

// The HID usage of a KeyboardEvent.code ("KeyA", "Enter", "ArrowUp"...); 0
// for a code a PC keyboard lacks.
uint16_t webKeyUsage(const char* code);

// False for keys a PC keyboard lacks.
bool webKeyFor(const char* code, KeyLocks locks, PcKey& key);
