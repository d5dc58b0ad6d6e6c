// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/fly/flight_keys.h"

#include "platform/pc/key_table.h"
#include "platform/pc/pc.h"
#include "tools/common/flight_recorder.h"

namespace {

constexpr uint8_t SCAN_LEFT = 0x4B;
constexpr uint8_t SCAN_RIGHT = 0x4D;

} // namespace

uint8_t commandForKey(uint8_t scanCode) {
  switch (scanCode) {
  case SCAN_UP:
    return 's';
  case SCAN_DOWN:
    return 'x';
  case SCAN_LEFT:
    return '4';
  case SCAN_RIGHT:
    return '6';
  case SCAN_PAGE_UP:
    return '5';
  case SCAN_PAGE_DOWN:
    return '8';
  case SCAN_SPACE:
    return FLIGHT_MARK_BYTE;
  default:
    break;
  }
  // Other keys are matched by looking up each character's key in the platform's table, so the
  // first character in this list with the same scan code wins.
  for (const char c : {'s', 'x', 'a', 'd', 'e', 'r', '4', '6', '5', '8', '3', '1', 'q'}) {
    PcKey key;
    if (pcKeyForCharacter(c, key) && key.scanCode == scanCode)
      return static_cast<uint8_t>(c);
  }
  return 0;
}

TickCommand commandForTick(const TickKeys& keys) {
  TickCommand tick;
  tick.byte = FLIGHT_IDLE_BYTE;
  tick.escape = keys.latch == SCAN_ESCAPE;
  // Later presses overwrite earlier ones, so two movement taps in one tick, 's' and then 'd',
  // leave 'd' here.
  uint8_t tapped = 0;
  bool mark = false;
  for (const uint8_t scan : keys.presses) {
    tick.escape = tick.escape || scan == SCAN_ESCAPE;
    const uint8_t command = commandForKey(scan);
    if (command == FLIGHT_MARK_BYTE)
      mark = mark || keys.previousLatch != scan;
    else if (command != 0)
      tapped = command;
  }
  // A latch with the release bit set means no key is held. A held Space is passed over below
  // because marks come from presses alone, so that tick takes a tap or stays idle.
  const uint8_t held = (keys.latch & SCAN_RELEASE) ? 0 : commandForKey(keys.latch);
  if (mark)
    tick.byte = FLIGHT_MARK_BYTE;
  else if (held != 0 && held != FLIGHT_MARK_BYTE)
    tick.byte = held;
  else if (tapped != 0)
    tick.byte = tapped;
  return tick;
}
