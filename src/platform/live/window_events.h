// SPDX-License-Identifier: GPL-2.0-or-later
// The window's events: keys routed to the keyboard controller (through the
// tap-hold rule) or to the viewer's controls, and what belongs to the window
// itself, handed to its owner.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/viewer/input_log.h"
#include "platform/viewer/tap_hold.h"
#include "platform/viewer/viewer_keys.h"

// What the window does with the events that are not the machine's.
class WindowEventOwner {
public:
  virtual ~WindowEventOwner() = default;
  virtual uint64_t realNs() = 0;
  virtual void windowClosed() = 0;
  // The window must be drawn again; lost: its contents are gone too.
  virtual void redrawWindow(bool lost) = 0;
  // The window was moved or took another size.
  virtual void windowPlaced() = 0;
  // A viewer's key (F7 to F12, M, Pause, Alt+Enter), never the program's.
  virtual void viewerKey(ViewerControl control, bool pressed, bool repeat) = 0;
  // Whether the viewer paused the show: its key presses are then dropped.
  virtual bool viewerPaused() = 0;
};

class WindowEvents {
public:
  // The machine's keys go into log, which hands them on as the show's time
  // moves.
  WindowEvents(WindowEventOwner& owner, InputLog& log) : owner_(owner), tapHold_(log) {}

  // The program read port 0x60.
  void portRead() { tapHold_.portRead(); }
  // Takes every waiting event.
  void pump();
  void handle(const SDL_Event& event);
  // When a held key release falls due, in realNs(); UINT64_MAX when none is.
  uint64_t heldUntilNs() const { return tapHold_.heldUntilNs(); }
  // Presses of the machine's keys other than modifiers so far.
  uint64_t presses() const { return presses_; }

private:
  void key(const SDL_KeyboardEvent& event);

  WindowEventOwner& owner_;
  TapHold tapHold_;
  KeyRouter router_;
  uint64_t presses_ = 0;
};
