// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/viewer/held_screen.h"

#include <string>

#include "platform/pc/machine.h"

void showReasonsOnHeldScreen() {
  // Taken as a copy, because the notes are cleared before they are written.
  const std::string notes = machineHostNotes();
  if (notes.empty())
    return;
  machineClearHostNotes();
  machineTeletype(notes.c_str());
}
