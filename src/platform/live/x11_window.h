// SPDX-License-Identifier: GPL-2.0-or-later
// The window on an X display can be destroyed by another client. Xlib's own
// error handler would then end the process on the next request naming it;
// this one lets those errors pass and reports the window gone instead.
#pragma once

#include <SDL.h>

// Before SDL starts, so that SDL keeps this handler under its own and puts
// it back when it quits (closing its connections can still report errors).
void installX11ErrorHandler();
// Watches the window when SDL shows it on X11; does nothing elsewhere.
void watchX11Window(SDL_Window* window);
// Whether the event, or an error seen since, says the window is gone.
bool x11WindowGone(const SDL_Event& event);
bool x11WindowLost();
// Whether the window's X display has a window manager that can make a
// window fullscreen (one of the EWMH); true off X11, where SDL's own
// fullscreen is taken as it stands.
bool x11HasWindowManager(SDL_Window* window);
