// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/live/window_events.h"

#include "platform/live/sdl_keys.h"
#include "platform/live/x11_window.h"
#include "platform/pc/machine.h"

// Drains SDL's queue and turns events into calls on the owner or keys for the machine. A held key
// release that has fallen due goes out before new events are read. Each event passes through
// handle, which gives keys to key; there the router picks the viewer, the machine or neither. The
// X11 loss flag is checked after the queue, since an X error can set it without any event
// arriving.
void WindowEvents::pump() {
  tapHold_.releaseIfDue(owner_.realNs());
  SDL_Event event;
  while (SDL_PollEvent(&event))
    handle(event);
  if (x11WindowLost())
    owner_.windowClosed();
}

void WindowEvents::handle(const SDL_Event& event) {
  if (x11WindowGone(event)) {
    owner_.windowClosed(); // destroyed by another client: a close all the same
    return;
  }
  switch (event.type) {
  case SDL_QUIT:
    owner_.windowClosed();
    break;
  case SDL_WINDOWEVENT:
    switch (event.window.event) {
    case SDL_WINDOWEVENT_CLOSE:
      owner_.windowClosed();
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      owner_.redrawWindow(false);
      break;
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      owner_.redrawWindow(false);
      owner_.windowPlaced();
      break;
    case SDL_WINDOWEVENT_MOVED:
      owner_.windowPlaced();
      break;
    default:
      break;
    }
    break;
  // After a reset the renderer has lost contents it held, so the owner hears true here, not the
  // false of a plain expose.
  case SDL_RENDER_TARGETS_RESET:
  case SDL_RENDER_DEVICE_RESET:
    owner_.redrawWindow(true);
    break;
  case SDL_KEYDOWN:
  case SDL_KEYUP:
    key(event.key);
    break;
  default:
    break;
  }
}

void WindowEvents::key(const SDL_KeyboardEvent& event) {
  const SDL_Scancode scancode = event.keysym.scancode;
  const bool pressed = event.type == SDL_KEYDOWN;
  ViewerControl control = ViewerControl::None;
  switch (routeKey(router_, sdlKeyUsage(scancode), pressed, (event.keysym.mod & KMOD_ALT) != 0,
                   owner_.viewerPaused(), control)) {
  case KeyRoute::Viewer:
    owner_.viewerKey(control, pressed, event.repeat != 0);
    return;
  case KeyRoute::Dropped:
    return;
  case KeyRoute::Machine:
    break;
  }
  PcKey k;
  if (!sdlKeyFor(scancode, event.keysym.mod, k))
    return;
  // Repeats and modifiers leave the count alone but still reach the tap-hold: a key held through
  // five repeats adds 1.
  if (pressed && !event.repeat && !sdlKeyIsModifier(scancode))
    ++presses_;
  tapHold_.key(k.scanCode, k.ascii, pressed, owner_.realNs());
}
