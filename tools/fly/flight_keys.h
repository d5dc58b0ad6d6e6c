// SPDX-License-Identifier: GPL-2.0-or-later
// What the recorder makes of the keyboard in one tick: one command byte.
#pragma once

#include <cstdint>
#include <vector>

struct TickKeys {
  std::vector<uint8_t> presses; // make codes of the presses buffered since the last tick
  uint8_t latch = 0;            // port 0x60: the last key event (break codes have bit 7)
  uint8_t previousLatch = 0;    // port 0x60 as the last tick read it
};

struct TickCommand {
  uint8_t byte = 0;    // the command byte the tick records
  bool escape = false; // Escape was pressed or is held: the flight ends
};

// The command byte a key stands for (arrows, Page Up/Down, Space and the
// command letters and digits themselves), or 0 for a key without one.
uint8_t commandForKey(uint8_t scanCode);

// A press of Space (or Q) marks; otherwise the key held down at the tick moves
// or turns, and a key pressed and let go within the tick counts once; with
// none of these the tick is idle. A held Space marks only once: the presses
// its typematic repeats while the last tick saw it down do not count.
TickCommand commandForTick(const TickKeys& keys);
