// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/live/x11_window.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>

#include <atomic>

namespace {

std::atomic<Window> watched{0};
std::atomic<bool> lost{false};
int (*previous)(Display*, XErrorEvent*) = nullptr;

// SDL asks on more than one connection; any request naming the window once
// it is gone fails, and so may others that follow from it. A window of
// someone else's that vanished (the frame of a window manager that quit)
// is no reason to end either.
int onError(Display* d, XErrorEvent* error) {
  const bool vanished = error->error_code == BadWindow || error->error_code == BadDrawable;
  if (watched && vanished && error->resourceid == watched)
    lost = true;
  if (vanished || (watched && lost))
    return 0;
  return previous ? previous(d, error) : 0;
}

} // namespace

void installX11ErrorHandler() {
  static bool installed = false;
  if (!installed)
    previous = XSetErrorHandler(onError);
  installed = true;
}

// The window stays watched after SDL lets it go: errors of the requests
// that destroy a window already gone come later.
void watchX11Window(SDL_Window* window) {
  lost = false;
  watched = 0;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return;
  watched = info.info.x11.window;
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool x11WindowGone(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || !watched)
    return false;
  const SDL_SysWMmsg* message = event.syswm.msg;
  if (!message || message->subsystem != SDL_SYSWM_X11)
    return false;
  const XEvent& x = message->msg.x11.event;
  if (x.type == DestroyNotify && x.xdestroywindow.window == watched.load())
    lost = true;
  return lost;
}

bool x11WindowLost() {
  return lost;
}

#else

void installX11ErrorHandler() {}
void watchX11Window(SDL_Window* window) {
  (void)window;
}
bool x11WindowGone(const SDL_Event& event) {
  (void)event;
  return false;
}
bool x11WindowLost() {
  return false;
}

#endif
