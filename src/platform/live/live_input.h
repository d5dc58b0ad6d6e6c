// The window's events: keys to the keyboard controller (with the tap-hold
// rule), and what belongs to the window itself, handed to its owner.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>

// What the window does with the events that are not the machine's.
class LiveWindowEvents {
public:
  virtual ~LiveWindowEvents() = default;
  virtual uint64_t realNs() = 0;
  virtual void windowClosed() = 0;
  virtual void toggleFullscreen() = 0;
  // The window must be drawn again; lost: its contents are gone too.
  virtual void redrawWindow(bool lost) = 0;
  // F7 to F10, F12 and Pause: the viewer's keys, never the program's.
  virtual void viewerKey(SDL_Scancode scancode, bool pressed, bool repeat) = 0;
};

class LiveInput {
public:
  // A key released before the program read port 0x60 even once keeps its
  // make code there until the next read, or this long at most, so that a
  // quick tap is not lost between two polls.
  static constexpr uint64_t TAP_HOLD_NS = 100000000ULL;

  explicit LiveInput(LiveWindowEvents& window) : window_(window) {}

  // The program read port 0x60.
  void portRead();
  // Takes every waiting event.
  void pump();
  // Events that came after a held key release wait behind it, in order.
  void handle(const SDL_Event& event);
  // When a held release falls due, in realNs(); UINT64_MAX when none is held.
  uint64_t heldUntilNs() const;
  // Presses of keys other than modifiers so far.
  uint64_t presses() const { return presses_; }

private:
  void releaseHeld();
  void dispatch(const SDL_Event& event);
  void key(const SDL_Event& whole);

  LiveWindowEvents& window_;
  SDL_Scancode hostKey_ = SDL_SCANCODE_UNKNOWN;
  uint64_t presses_ = 0;
  std::deque<SDL_Event> held_; // a key release not yet shown, and what came after it
  uint64_t heldSinceNs_ = 0;
  uint64_t readsSincePress_ = 1;
  bool releasing_ = false;
};
