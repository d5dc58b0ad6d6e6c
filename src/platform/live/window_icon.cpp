// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/live/window_icon.h"

#include <string>
#include <vector>

#include "platform/files/os_calls.h"
#include "platform/files/png_reader.h"
#include "platform/files/program_icon.h"

namespace {

// Large enough for a task bar, small enough to be sent to every client that
// asks (the window manager scales it).
constexpr int ICON_SIZE = 64;

} // namespace

void chooseWindowClass() {
  // SDL reads these when it makes a window: WM_CLASS on X11, the app id on
  // Wayland.
  SDL_setenv("SDL_VIDEO_X11_WMCLASS", WINDOW_CLASS, 0);
  SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", WINDOW_CLASS, 0);
}

void setWindowIcon(SDL_Window* window) {
  const std::string path = programIconFile(ICON_SIZE, programFile());
  if (path.empty())
    return;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  std::string error;
  if (!readPngRgba(path, width, height, rgba, error))
    return; // the window works as well without
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), width, height, 32, width * 4,
                                                         SDL_PIXELFORMAT_RGBA32);
  if (!icon)
    return;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}
