#include "platform/viewer/held_screen.h"

#include "platform/pc/machine.h"

void showReasonsOnHeldScreen() {
  static const std::string* shown = nullptr;
  const std::string& notes = machineHostNotes();
  if (notes.empty() || shown == &notes)
    return;
  shown = &notes;
  machineTeletype(notes.c_str());
}
