// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/viewer/trace_line.h"

#include <cinttypes>
#include <cstdio>

#include "platform/pc/fnv1a.h"
#include "platform/pc/machine.h"

// Turns a wait and the machine's state at that instant into one line of text. The video mode picks
// the memory to hash: video memory in the graphics mode, text memory in any other.
std::string traceFields(bool sleep, int32_t amount) {
  const bool graphics = biosVideoMode() == VIDEO_MODE_GRAPHICS;
  const uint64_t screen = graphics ? fnv1a64(machineVideoMemory(), VGA_BYTES)
                                   : fnv1a64(machineTextMemory(), MACHINE_TEXT_BYTES);
  // The longest result is 54 characters, with "sleep" and an amount of -2147483648, so it fits.
  char fields[96];
  std::snprintf(fields, sizeof fields, "%s %d %s %016" PRIx64 " %016" PRIx64,
                sleep ? "sleep" : "delay", amount, graphics ? "13" : "03", screen,
                fnv1a64(machineDac(), MACHINE_DAC_BYTES));
  return fields;
}

std::string traceLine(uint64_t ms, bool sleep, int32_t amount) {
  return std::to_string(ms) + " " + traceFields(sleep, amount);
}
