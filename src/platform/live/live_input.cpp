/*
 * Sorts SDL events between the machine's keyboard and the window's owner, and stretches quick key
 * taps so that a polling program can see them. Events come in through pump() or handle(), pass
 * dispatch(), and keys end in keyEvent(). A release that comes too early starts a queue in held_,
 * which portRead() or pump() later replays in order.
 */
#include "platform/live/live_input.h"

#include "platform/live/live_keys.h"
#include "platform/live/live_x11.h"
#include "platform/pc/machine.h"

void LiveInput::portRead() {
  // The first read after a press only raises the count to 1, so it still finds the make code; the
  // second read lets the release through.
  if (!held_.empty() && readsSincePress_ > 0)
    releaseHeld();
  ++readsSincePress_;
}

void LiveInput::pump() {
  // The time limit serves programs that stop reading: a release held at 250 ms goes out at the
  // first pump from 350 ms on.
  if (!held_.empty() && window_.realNs() >= heldSinceNs_ + TAP_HOLD_NS)
    releaseHeld();
  SDL_Event event;
  while (SDL_PollEvent(&event))
    handle(event);
  if (x11WindowLost())
    window_.windowClosed();
}

uint64_t LiveInput::heldUntilNs() const {
  return held_.empty() ? UINT64_MAX : heldSinceNs_ + TAP_HOLD_NS;
}

void LiveInput::handle(const SDL_Event& event) {
  if ((event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) &&
      liveKeyIsViewers(event.key.keysym.scancode)) {
    // Nothing of the machine's waits on these.
    window_.viewerKey(event.key.keysym.scancode, event.type == SDL_KEYDOWN, event.key.repeat != 0);
    return;
  }
  // A close must not wait behind a held key, so it skips the queue.
  const bool closing =
      event.type == SDL_QUIT ||
      (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) ||
      x11WindowGone(event);
  if (!held_.empty() && !closing) {
    held_.push_back(event);
    return;
  }
  dispatch(event);
}

void LiveInput::releaseHeld() {
  std::deque<SDL_Event> events;
  // Emptying held_ first lets handle() dispatch the rest. If a replayed press is followed by its
  // own release, that release is held anew and later events queue behind it.
  events.swap(held_);
  releasing_ = true;
  dispatch(events.front());
  releasing_ = false;
  events.pop_front();
  while (!events.empty()) {
    handle(events.front());
    events.pop_front();
  }
}

void LiveInput::dispatch(const SDL_Event& event) {
  if (x11WindowGone(event)) {
    window_.windowClosed(); // destroyed by another client: a close all the same
    return;
  }
  switch (event.type) {
  case SDL_QUIT:
    window_.windowClosed();
    break;
  case SDL_WINDOWEVENT:
    switch (event.window.event) {
    case SDL_WINDOWEVENT_CLOSE:
      window_.windowClosed();
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      window_.redrawWindow(false);
      break;
    default:
      break;
    }
    break;
  case SDL_RENDER_TARGETS_RESET:
  case SDL_RENDER_DEVICE_RESET:
    window_.redrawWindow(true);
    break;
  case SDL_KEYDOWN:
  case SDL_KEYUP:
    key(event);
    break;
  default:
    break;
  }
}

void LiveInput::key(const SDL_Event& whole) {
  const SDL_KeyboardEvent& event = whole.key;
  const SDL_Scancode scancode = event.keysym.scancode;
  const bool pressed = event.type == SDL_KEYDOWN;
  const bool enter = scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
  if (pressed && enter && (event.keysym.mod & KMOD_ALT)) {
    // Alt+Enter belongs to the window, not to the machine.
    if (!event.repeat)
      window_.toggleFullscreen();
    hostKey_ = scancode;
    return;
  }
  // Matched by key alone, since Alt may be up before Enter.
  if (!pressed && scancode == hostKey_) {
    hostKey_ = SDL_SCANCODE_UNKNOWN;
    return;
  }
  LiveKey k;
  if (!liveKeyFor(scancode, event.keysym.mod, k))
    return;
  if (!pressed && !releasing_ && readsSincePress_ == 0 && machineKeyboardLatch() == k.scanCode &&
      !machineInputClosed()) {
    held_.push_back(whole);
    heldSinceNs_ = window_.realNs();
    return;
  }
  // A held key repeats as the typematic does: more make codes, no break.
  keyEvent(k.scanCode, k.ascii, pressed);
  // Repeats reset the count too.
  if (pressed)
    readsSincePress_ = 0;
  if (pressed && !event.repeat && !liveKeyIsModifier(scancode))
    ++presses_;
}
