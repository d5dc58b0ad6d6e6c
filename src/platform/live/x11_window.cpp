// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/live/x11_window.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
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

namespace {

// The window a property of w names, or 0.
Window windowProperty(Display* display, Window w, Atom property) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  Window named = 0;
  if (XGetWindowProperty(display, w, property, 0, 1, False, XA_WINDOW, &type, &format, &count,
                         &after, &data) == Success &&
      type == XA_WINDOW && format == 32 && count == 1 && data)
    named = *reinterpret_cast<Window*>(data);
  if (data)
    XFree(data);
  return named;
}

} // namespace

bool x11HasWindowManager(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return true;
  // The EWMH check: the root names a window that names itself; a window
  // manager gone leaves the root naming a window that is no more.
  Display* display = info.info.x11.display;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  const Window named = windowProperty(display, DefaultRootWindow(display), check);
  return named != 0 && windowProperty(display, named, check) == named;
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
bool x11HasWindowManager(SDL_Window* window) {
  (void)window;
  return true;
}

#endif
