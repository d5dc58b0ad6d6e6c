// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/viewer/key_help.h"

namespace {

// Fields go by position: whose key it is, the key's name, the title's words, the explanation. The
// three texts have the same type, so swapping two still compiles. The order of rows is the order
// in which keyHelp's callers get them and in which the title names the viewer's keys.
constexpr KeyHelp KEYS[] = {
    {false, "Up/Down", "", "move in the setup dialog's lists"},
    {false, "Page Up/Page Down", "", "jump to the ends of a list"},
    {false, "Enter", "",
     "chooses; after a card come its lists of settings, each on the value found"},
    {false, "Escape", "",
     "cancels the setup dialog (in its first list) or goes back to it; later it ends the show at "
     "any stage"},
    {true, "F5/F6", "F5/F6 parts",
     "jump back to the start of the part playing (pressed again within a second: of the part "
     "before it) and on to the start of the next part; after the end F5 plays the show again "
     "with the same sound choice"},
    {true, "F7/F8", "F7/F8 volume",
     "lower and raise the volume in steps of 3 dB, from full down to silence"},
    {true, "M", "M mute", "mutes the sound and brings it back at the volume it had"},
    {true, "F9 or Pause", "F9 pause",
     "pauses the show and its sound, and goes on; while paused the show's own keys are dropped "
     "(the viewer's keys still work)"},
    {true, "F10 held", "F10 hold fast",
     "runs the show eight times as fast, without sound; the music keeps the show's time, so on "
     "release it plays from where the show is"},
    {true, "F11", "F11 look",
     "changes the look of the picture: sharp (every pixel whole), smooth, or crt (scanlines and "
     "an aperture grille)"},
    {true, "F12", "F12 screenshot",
     "writes a screenshot pair: the raw picture in its own palette, and the 4:3 picture as it is "
     "shown"},
    {true, "Alt+Enter", "Alt+Enter fullscreen",
     "toggles fullscreen; the picture keeps the 4:3 shape of a CRT at any size"},
};

} // namespace

std::span<const KeyHelp> keyHelp() {
  // The span points into the constant table, which lasts as long as the program, so callers need
  // not copy the rows.
  return KEYS;
}

std::string viewerKeysTitle() {
  std::string title;
  for (const KeyHelp& key : KEYS) {
    // The show's own rows have an empty title; one placed after a viewer's row would otherwise add
    // a bare separator.
    if (!key.viewer)
      continue;
    // The separator goes before each title but the first, giving "F5/F6 parts, F7/F8 volume, M
    // mute" and so on, with none left at the end.
    if (!title.empty())
      title += ", ";
    title += key.title;
  }
  return title;
}
