// SPDX-License-Identifier: GPL-2.0-or-later
// What the keyboard controller sends for a key of the page: the browser names
// a physical key by its KeyboardEvent.code, which maps one to one onto a USB
// HID usage, and the shared PC key table does the rest.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pc/key_table.h"

// The HID usage of a KeyboardEvent.code ("KeyA", "Enter", "ArrowUp"...); 0
// for a code a PC keyboard lacks.
uint16_t webKeyUsage(const char* code);

// False for keys a PC keyboard lacks.
bool webKeyFor(const char* code, KeyLocks locks, PcKey& key);

// Who takes a key of the page besides the show: while one of the page's own
// controls has the focus (a button, the volume slider, the help panel), the
// keys that work it are the browser's, and so are their releases; Tab is
// the browser's too wherever the focus is (so that it can reach the
// controls), and the machine's as well, as a key the show never reads.
enum class PageKeyRoute : uint8_t {
  Show,    // to the machine or the viewer, as in the window
  Browser, // to the focused control only
  Both,    // to the machine and to the browser
};

struct PageKeyRouter {
  std::vector<uint16_t> browserKeys; // pressed keys the browser took
};

PageKeyRoute routePageKey(PageKeyRouter& router, uint16_t usage, bool pressed, bool alt,
                          bool onControl);
