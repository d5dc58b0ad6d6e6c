/*
 * Notices when the X11 window is destroyed from outside SDL. Two routes set the shared lost flag:
 * a failed request reaching the error handler, and a DestroyNotify event passed to x11WindowGone.
 * watchX11Window must come first to arm both; builds without X11 get stubs that report no loss.
 */
#include "platform/live/live_x11.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>

#include <atomic>

namespace {

Display* display = nullptr;
Window watched = 0;
std::atomic<bool> lost{false};
int (*previous)(Display*, XErrorEvent*) = nullptr;

int onError(Display* d, XErrorEvent* error) {
  const bool gone = error->error_code == BadWindow || error->error_code == BadDrawable;
  // Xlib's default handler ends the process, so errors on the watched connection are swallowed
  // once the window is gone, whatever their code.
  if (watched && d == display && (gone || lost)) {
    if (gone)
      lost = true;
    return 0;
  }
  return previous ? previous(d, error) : 0;
}

} // namespace

void watchX11Window(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL checks this version field, so it must be filled in before the query.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return;
  display = info.info.x11.display;
  watched = info.info.x11.window;
  lost = false;
  previous = XSetErrorHandler(onError);
  // SDL leaves these events disabled by default, and x11WindowGone depends on them.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void unwatchX11Window() {
  if (!watched)
    return;
  // Errors of the requests that destroy a window already gone still come.
  if (lost)
    return;
  XSetErrorHandler(previous);
  watched = 0;
  display = nullptr;
}

bool x11WindowGone(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || !watched)
    return false;
  const SDL_SysWMmsg* message = event.syswm.msg;
  if (!message || message->subsystem != SDL_SYSWM_X11)
    return false;
  const XEvent& x = message->msg.x11.event;
  if (x.type == DestroyNotify && x.xdestroywindow.window == watched)
    lost = true;
  return lost;
}

bool x11WindowLost() {
  return lost;
}

#else

void watchX11Window(SDL_Window* window) {
  (void)window;
}
void unwatchX11Window() {}
bool x11WindowGone(const SDL_Event& event) {
  (void)event;
  return false;
}
bool x11WindowLost() {
  return false;
}

#endif
